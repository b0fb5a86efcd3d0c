#include "ui/shell/ShellIcons.h"

#include "kit/KitIcons.h"

#include <QFile>
#include <QHash>

namespace penwick::ShellIcons {

QString resource(QStringView name) {
    // Asset names of the main window that the kit does not draw, onto Lucide's icons.
    static const QHash<QString, QString> own = {
        {QStringLiteral("Icons/layout-template"), QStringLiteral("layout-template")},
        {QStringLiteral("Icons/lucide-book-open"), QStringLiteral("book-open")},
        {QStringLiteral("Icons/graduation-cap"), QStringLiteral("graduation-cap")},
        {QStringLiteral("Icons/settings"), QStringLiteral("settings")},
        {QStringLiteral("Icons/user"), QStringLiteral("user")},
        {QStringLiteral("Icons/users"), QStringLiteral("users")},
        {QStringLiteral("person.2.fill"), QStringLiteral("users")},
    };
    const auto found = own.constFind(name.toString());
    if (found != own.constEnd()) {
        const QString path = QStringLiteral(":/icons/shell/%1.svg").arg(*found);
        if (QFile::exists(path)) {
            return path;
        }
    }
    return KitIcons::resource(name);
}

} // namespace penwick::ShellIcons
