#include "ui/settings/SettingsPageBuilder.h"

#include "ui/settings/SettingsPageParts.h"
#include "ui/settings/SettingsWriteThrough.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace penwick {

QWidget* makeSettingsCardList(QList<std::pair<SettingsCardText, std::function<void()>>> cards,
                              const std::function<QWidget*()>& footer) {
    auto* list = new QWidget();
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (auto& [card, open] : cards) {
        column->addWidget(new PWSettingsSectionCard(
            QString::fromUtf8(card.title), QString::fromUtf8(card.subtitle),
            QString::fromUtf8(card.icon), QColor(QLatin1String(card.tint)),
            QString::fromUtf8(card.id), std::move(open), list));
    }
    if (footer) {
        column->addSpacing(20);
        column->addWidget(footer());
    }
    column->addStretch(1);
    return list;
}

SettingsTabFrame::SettingsTabFrame(QWidget* tab, const QString& objectName) {
    tab->setObjectName(objectName);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(40, 16, 40, 32);
    column->setSpacing(0);
    m_stack = new QStackedWidget(tab);
    column->addWidget(m_stack);
    column->addStretch(1);
}

void SettingsTabFrame::setRoot(QWidget* root) {
    m_root = root;
    m_stack->addWidget(root);
}

QWidget* SettingsTabFrame::current() const {
    return m_stack->currentWidget();
}

QWidget* SettingsTabFrame::page(int key, const QString& routeKey, const SettingsPageNaming& naming,
                                const std::function<QWidget*()>& build) {
    if (auto found = m_pages.find(key); found != m_pages.end()) {
        return found->second;
    }
    QWidget* page = build();
    if (!naming.keepOwnName || page->objectName().isEmpty()) {
        page->setObjectName(naming.prefix + routeKey);
    }
    m_pages[key] = page;
    m_stack->addWidget(page);
    return page;
}

void SettingsTabFrame::showRoot() {
    m_stack->setCurrentWidget(m_root);
}

void SettingsTabFrame::show(QWidget* page) {
    m_stack->setCurrentWidget(page);
}

PWDropdownPicker* makeChoicePicker(SettingsWriteThrough& preferences, SettingsPreference preference,
                                   std::initializer_list<std::pair<QString, QString>> choices) {
    QStringList raws;
    for (const auto& choice : choices) {
        raws.append(choice.first);
    }
    return makePreferencePicker(preferences, preference, settingsOptions(raws),
                                settingsLabels(QList<std::pair<QString, QString>>(choices)));
}

void onPreferenceChange(SettingsWriteThrough& preferences, QObject* context,
                        std::initializer_list<SettingsPreference> watched,
                        std::function<void()> react) {
    QObject::connect(&preferences, &SettingsWriteThrough::valueChanged, context,
                     [watched = QList<SettingsPreference>(watched),
                      react = std::move(react)](SettingsPreference changed) {
                         if (watched.contains(changed)) {
                             react();
                         }
                     });
}

void showWhileOn(SettingsWriteThrough& preferences, QWidget* item, SettingsPreference preference) {
    const auto show = [item, &preferences, preference] {
        item->setVisible(preferences.isOn(preference));
    };
    show();
    onPreferenceChange(preferences, item, {preference}, show);
}

} // namespace penwick
