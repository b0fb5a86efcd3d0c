#include "ui/shell/SidebarViewModel.h"

namespace penwick {

SidebarViewModel::SidebarViewModel(QObject* parent) : QObject(parent) {}

SidebarNavRowModel SidebarViewModel::row(SidebarDestination destination) {
    QString label;
    QString icon;
    switch (destination) {
    case SidebarDestination::templates:
        label = QStringLiteral("Templates");
        icon = QStringLiteral("Icons/layout-template");
        break;
    case SidebarDestination::playbook:
        label = QStringLiteral("Playbook");
        icon = QStringLiteral("Icons/lucide-book-open");
        break;
    case SidebarDestination::styles:
        label = QStringLiteral("Styles");
        icon = QStringLiteral("Icons/lucide-sparkles");
        break;
    case SidebarDestination::tools:
        label = QStringLiteral("Tools");
        icon = QStringLiteral("Icons/lucide-wrench");
        break;
    }
    return {destination, label, icon, QStringLiteral("sidebar_nav_") + label.toLower()};
}

const QList<SidebarNavRowModel>& SidebarViewModel::rows() {
    static const QList<SidebarNavRowModel> shown = {row(SidebarDestination::templates),
                                                    row(SidebarDestination::styles),
                                                    row(SidebarDestination::playbook)};
    return shown;
}

} // namespace penwick
