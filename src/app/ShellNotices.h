#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace penwick {

// What the main window tells the user above its content, most recent first: a shortcut the
// desktop took, what works in a Wayland session. Each notice has one action button at most and
// may be closed. Main thread only.
class ShellNotices final : public QObject {
    Q_OBJECT
public:
    struct Notice {
        // Names the notice; posting the same id again replaces it.
        QString id;
        QString text;
        // The button's text; empty for none.
        QString actionLabel;
        std::function<void()> action;
    };

    using QObject::QObject;

    void post(Notice notice);
    void withdraw(const QString& id);
    const QList<Notice>& notices() const { return m_notices; }
    bool contains(const QString& id) const;

    // The user's button, and the close button (which withdraws the notice).
    void trigger(const QString& id);
    void close(const QString& id);

Q_SIGNALS:
    void changed();

private:
    QList<Notice> m_notices;
};

} // namespace penwick
