#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace penwick {

class PermissionManager;

// The warning row of a settings page whose feature must reach other applications: while the
// permission manager finds that impossible it names what is missing (an X11 session, or the X
// server's XTEST extension) and goes away by itself once the manager's poll finds it there.
// There is no settings pane to open for it, so it offers no button. Shows nothing when the page
// does not need the permission, or without a manager.
class PermissionStatusView final : public QWidget {
    Q_OBJECT
public:
    // `missing` says what is missing when the permission is not there; by default it reads the
    // desktop session this process runs in.
    PermissionStatusView(PermissionManager* manager, bool requiresAccessibility,
                         QWidget* parent = nullptr, std::function<QString()> missing = {});

    // What the row says now; empty while it shows nothing.
    QString text() const;

    // The sentence for the session described by `sessionMessage` (empty for an X11 session).
    static QString missingSentence(const QString& sessionMessage);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<PermissionManager> m_manager;
    bool m_required;
    std::function<QString()> m_missing;
    QLabel* m_text;
};

} // namespace penwick
