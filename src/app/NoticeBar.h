#pragma once

#include <QWidget>

class QVBoxLayout;

namespace penwick {

class ShellNotices;

// The notices of the main window, one row each above its content: the text, its action button
// and a close button. Hidden while there is none.
class NoticeBar final : public QWidget {
    Q_OBJECT
public:
    explicit NoticeBar(ShellNotices& notices, QWidget* parent = nullptr);

private:
    void rebuild();

    ShellNotices& m_notices;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace penwick
