#pragma once

#include "settings/CatalogueValues.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

namespace penwick {

// One destination row of the sidebar.
struct SidebarNavRowModel {
    SidebarDestination destination;
    QString label;
    QString icon; // an "Icons/" asset
    QString accessibilityID;

    bool operator==(const SidebarNavRowModel&) const = default;
};

// The sidebar's state: the active destination, which the main window shows and a row click
// writes, and the Learn and Settings requests. It keeps nothing else. Main thread only.
class SidebarViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        penwick::SidebarDestination activeDestination READ activeDestination WRITE
            setActiveDestination NOTIFY activeDestinationChanged BINDABLE bindableActiveDestination)
public:
    explicit SidebarViewModel(QObject* parent = nullptr);

    // The row of any destination; the identifier is "sidebar_nav_" and the lower-cased label.
    static SidebarNavRowModel row(SidebarDestination destination);
    // The rows the sidebar shows, in order: templates, styles, playbook. Tools has none.
    static const QList<SidebarNavRowModel>& rows();

    SidebarDestination activeDestination() const { return m_activeDestination; }
    void setActiveDestination(SidebarDestination destination) { m_activeDestination = destination; }
    QBindable<SidebarDestination> bindableActiveDestination() { return &m_activeDestination; }
    bool isActive(SidebarDestination destination) const {
        return m_activeDestination.value() == destination;
    }

public Q_SLOTS:
    // A click on a destination row; clicking the active row writes the same value again.
    void select(penwick::SidebarDestination destination) { setActiveDestination(destination); }
    void learnTapped() { Q_EMIT learnRequested(); }
    void settingsTapped() { Q_EMIT settingsRequested(); }

Q_SIGNALS:
    void activeDestinationChanged();
    void learnRequested();
    void settingsRequested();

private:
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SidebarViewModel, SidebarDestination, m_activeDestination,
                                         SidebarDestination::templates,
                                         &SidebarViewModel::activeDestinationChanged)
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::SidebarDestination)
