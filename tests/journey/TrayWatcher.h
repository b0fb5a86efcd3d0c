#pragma once

// A desktop's tray, as far as a program's tray item sees it: the status-notifier watcher on the
// session bus. Programs register their item with it; the journey asks which did.

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>

namespace penwick::test {

class TrayWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Takes the watcher's name on the session bus; false when another holds it.
    bool publish();
    // Gives the name back: the desktop then has no tray, as GNOME has none without an
    // extension.
    void withdraw();

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
    // The process that registered `item`, 0 when unknown.
    qint64 ownerOf(const QString& item) const;

    // What a panel host does with an item: a click on it (its Activate call), and its menu read
    // and its rows clicked through the menu interface the item names.
    struct MenuRow {
        int id = 0;
        QString label;
        bool enabled = true;
        bool visible = true;
        bool separator = false;
    };
    static bool activate(const QString& item);
    // The rows of the item's menu, in order, as a panel shows them after "about to show".
    static QList<MenuRow> menu(const QString& item);
    // The row labelled `label`, clicked; false when the menu has no such row.
    static bool clickMenuRow(const QString& item, const QString& label);

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

} // namespace penwick::test
