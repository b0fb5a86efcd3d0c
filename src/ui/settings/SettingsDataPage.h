#pragma once

#include "templates/ImportDropZoneState.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace penwick {

class PWButton;

// The Data & Storage page of the General tab: Export (not offered yet), Import Templates (the
// drop zone for snippet exports) and "Reset All Data". Reset asks first, saying what goes and
// that the online account stays; only the confirmation runs `resetAllData`, and Cancel changes
// nothing.
class SettingsDataPage final : public QWidget {
    Q_OBJECT
public:
    // Without `resetAllData` the Reset button is offered disabled. The import block shows when
    // an importer (into the current workspace's templates) and a scheduler are given.
    explicit SettingsDataPage(std::function<void()> resetAllData,
                              ImportDropZoneState::Importer importer = {},
                              Scheduler* scheduler = nullptr, QWidget* parent = nullptr);

    bool isConfirming() const;
    // The import strip, or null without an importer.
    class ImportDropZoneView* importZone() const {
        return m_importZone;
    }

private:
    std::function<void()> m_reset;
    QWidget* m_confirm = nullptr;
    class ImportDropZoneView* m_importZone = nullptr;
};

} // namespace penwick
