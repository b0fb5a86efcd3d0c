#pragma once

// Sees another program the way a screen reader does: through the desktop's accessibility tree.
// End-to-end tests find what a user would look for on screen (a button by its name, a list item
// by its text), click it where it is drawn and read the texts it shows, without knowing the
// program's widgets or its layout. Blocking calls; the program looked at is another process.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace penwick::test {

struct AccessibleNode {
    QString role;  // as the tree names it: "push button", "list item", "text", "label", ...
    QString name;  // the accessible name (a button's text, a list item's summary)
    QString text;  // the text it holds, for elements that offer text
    QRect extents; // on screen
    bool showing = false;
    bool focused = false;
    bool enabled = false; // takes input: a greyed-out menu item or button is not
};

class ScreenReader {
public:
    // Looks at the program with process id `processId`.
    explicit ScreenReader(qint64 processId);
    ~ScreenReader();

    // Every showing element of the program's windows, in tree order.
    QList<AccessibleNode> showing() const;
    // Every element that says it shows while an element above it (a hidden page, a closed
    // window) does not: what a screen reader would read although it is not on screen.
    QList<AccessibleNode> showingUnderHidden() const;

    // The first showing element of `role` whose name starts with `namePrefix`; waits up to
    // `timeoutMs` for it to appear.
    std::optional<AccessibleNode> find(const QString& role, const QString& namePrefix,
                                       int timeoutMs = 10000) const;
    // Whether a showing element of `role` and `namePrefix` is gone within `timeoutMs`.
    bool waitGone(const QString& role, const QString& namePrefix, int timeoutMs = 10000) const;
    // The showing element that has the keyboard focus.
    std::optional<AccessibleNode> focused() const;

    // Moves the pointer to the middle of the element found and clicks it; false when none shows.
    bool click(const QString& role, const QString& namePrefix, int timeoutMs = 10000) const;

    // One line an element, for a failure message.
    QString describe() const;

private:
    struct Tree;
    std::unique_ptr<Tree> m_tree;
};

// What a screen reader hears when an element of the program takes the focus: the element as it
// described itself right then.
struct FocusEvent {
    QString role;
    QString name;
    QString description;
    bool selected = false;
    bool checked = false;
    bool showing = false;
};

// Listens for the focus events of the program with `processId`, as a screen reader does, from the
// moment it is made: every element that says it took the focus, in order. It has a thread and a
// bus connection of its own, so it hears them while the test types or waits; it is read from the
// thread that made it, which alone uses libatspi.
class FocusListener {
public:
    explicit FocusListener(qint64 processId);
    ~FocusListener();
    FocusListener(const FocusListener&) = delete;
    FocusListener& operator=(const FocusListener&) = delete;

    // Whether the listener is registered with the desktop's accessibility registry, so that
    // programs send it their focus events.
    bool isListening() const;
    QList<FocusEvent> events() const;
    qsizetype count() const;
    // The last event heard, once one from the `from`th on has `name` starting with
    // `namePrefix` (and, when given, `role`); waits up to `timeoutMs`.
    std::optional<FocusEvent> waitFor(const QString& namePrefix, qsizetype from = 0,
                                      const QString& role = QString(), int timeoutMs = 10000) const;
    // The events from the `from`th on, one line each, for a failure message.
    QString describe(qsizetype from = 0) const;

private:
    class Thread;
    std::unique_ptr<Thread> m_thread;
};

// Clicks the middle of `rect` with the first button.
void clickAt(const QRect& rect);
// How clickAt clicks: with xdotool on the X display unless a test gives another pointer (a
// Wayland session's, whose compositor then also gives the focus to the window clicked).
void setPointerClick(std::function<void(QPoint)> click);

} // namespace penwick::test
