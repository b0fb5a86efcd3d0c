#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace penwick {

class PWButton;

// The Data & Storage page of the General tab: Export (not offered yet) and "Reset All Data".
// Reset asks first, saying what goes and that the online account stays; only the confirmation
// runs `resetAllData`, and Cancel changes nothing.
class SettingsDataPage final : public QWidget {
    Q_OBJECT
public:
    // Without `resetAllData` the Reset button is offered disabled.
    explicit SettingsDataPage(std::function<void()> resetAllData, QWidget* parent = nullptr);

    bool isConfirming() const;

private:
    std::function<void()> m_reset;
    QWidget* m_confirm = nullptr;
};

} // namespace penwick
