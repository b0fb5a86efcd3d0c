#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <utility>
#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace penwick {

class PWDropdownPicker;
class SettingsWriteThrough;
enum class SettingsPreference;

// What a card of a tab's card list shows: `tint` as "#RRGGBB", `id` its accessibility id.
struct SettingsCardText {
    const char* title;
    const char* subtitle;
    const char* icon;
    const char* tint;
    const char* id;
};

// A card and the route it opens.
template <typename Route> struct SettingsCardSpec {
    SettingsCardText text;
    Route route;
};

// The card list of a tab: its cards in order, then what `footer` builds (after a gap), if any.
QWidget* makeSettingsCardList(QList<std::pair<SettingsCardText, std::function<void()>>> cards,
                              const std::function<QWidget*()>& footer = {});

template <typename Route>
QWidget* makeSettingsCardList(std::span<const SettingsCardSpec<Route>> cards,
                              std::function<void(Route)> open,
                              const std::function<QWidget*()>& footer = {}) {
    QList<std::pair<SettingsCardText, std::function<void()>>> untyped;
    for (const SettingsCardSpec<Route>& card : cards) {
        const Route route = card.route;
        untyped.append({card.text, [open, route] { open(route); }});
    }
    return makeSettingsCardList(std::move(untyped), footer);
}

// How a tab names the pages it builds: "<prefix><route key>", always or only where the page has
// no name of its own.
struct SettingsPageNaming {
    QString prefix;
    bool keepOwnName = false;
};

// The frame of a tab: a column holding a stack that shows the card list, or in its place the
// page of the route on top of the view model's stack. Pages are built once, when first shown.
class SettingsTabFrame {
public:
    // Names `tab` and lays the frame out in it.
    SettingsTabFrame(QWidget* tab, const QString& objectName);

    void setRoot(QWidget* root);
    QWidget* current() const;
    // The page of `key`, built by `build` and named by `naming` the first time.
    QWidget* page(int key, const QString& routeKey, const SettingsPageNaming& naming,
                  const std::function<QWidget*()>& build);
    void showRoot();
    void show(QWidget* page);

private:
    QStackedWidget* m_stack = nullptr;
    QWidget* m_root = nullptr;
    std::map<int, QWidget*> m_pages;
};

// The frame over one route type: `build` makes a route's page, `routeKey` names it.
template <typename Route> class SettingsRouteFrame {
public:
    SettingsRouteFrame(QWidget* tab, const QString& objectName, SettingsPageNaming naming,
                       std::function<QWidget*(Route)> build)
        : m_frame(tab, objectName), m_naming(std::move(naming)), m_build(std::move(build)) {}

    void setRoot(QWidget* root) { m_frame.setRoot(root); }
    QWidget* current() const { return m_frame.current(); }
    QWidget* page(Route route) {
        return m_frame.page(static_cast<int>(route), routeKey(route), m_naming,
                            [this, route] { return m_build(route); });
    }
    void follow(const std::vector<Route>& stack) {
        if (stack.empty()) {
            m_frame.showRoot();
        } else {
            m_frame.show(page(stack.back()));
        }
    }

private:
    SettingsTabFrame m_frame;
    SettingsPageNaming m_naming;
    std::function<QWidget*(Route)> m_build;
};

// A dropdown over a stored string preference: each choice as its raw value and its label, in
// order.
PWDropdownPicker* makeChoicePicker(SettingsWriteThrough& preferences, SettingsPreference preference,
                                   std::initializer_list<std::pair<QString, QString>> choices);

// Runs `react` whenever one of `preferences` changes, for as long as `context` lives.
void onPreferenceChange(SettingsWriteThrough& preferences, QObject* context,
                        std::initializer_list<SettingsPreference> watched,
                        std::function<void()> react);

// Shows `item` only while the switch preference `preference` is on.
void showWhileOn(SettingsWriteThrough& preferences, QWidget* item, SettingsPreference preference);

} // namespace penwick
