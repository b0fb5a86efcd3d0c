#pragma once

#include "foundation/Scheduler.h"
#include "foundation/Task.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class AccessibilityReader;
class FrontmostApplicationSource;
class SuggestionPanelWindow;
struct FocusedElement;

// One row of the suggestion list: a snippet keyword (without the trigger) and its template's
// title, identified by `id`.
struct SnippetSuggestion {
    QString id;
    QString keyword;
    QString title;
    friend bool operator==(const SnippetSuggestion&, const SnippetSuggestion&) = default;
};

// What the list shows: the rows, the keyword typed so far and the highlighted row.
struct SnippetSuggestionMenu {
    QList<SnippetSuggestion> items;
    QString query;
    int selectedIndex = 0;
    // The trigger character drawn before each keyword.
    QString trigger = QStringLiteral(";");
};

// The floating list of matching snippets next to the caret of the application being typed in.
// It is a frameless tool window that stays on top, never takes the keyboard focus and lets
// clicks through: the user keeps typing in the other application, and the expander decides when
// it shows, changes or hides. Placement: under the caret of the focused element (read through
// the accessibility interface), else under the element, else beside the pointer, always kept
// inside the screen. Screen coordinates are pixels from the top left. Main thread only.
class SnippetSuggestionPanel : public QObject {
    Q_OBJECT
public:
    // How long a show waits for the focused element before it falls back to the pointer.
    static constexpr Duration CaretQueryLimit = std::chrono::milliseconds(250);
    // How long a show waits for its keys to be taken before it goes up anyway.
    static constexpr Duration KeysLimit = std::chrono::milliseconds(250);
    static constexpr int Width = 240;
    static constexpr int RowHeight = 28;
    static constexpr int VerticalPadding = 4;
    static constexpr int AnchorGap = 20;
    static constexpr int PointerGap = 8;
    static constexpr int ScreenMargin = 8;

    struct Environment {
        AccessibilityReader* accessibility = nullptr;
        FrontmostApplicationSource* frontmost = nullptr;
        Scheduler* scheduler = nullptr;
        // The pointer on the screen; QCursor::pos() when not given.
        std::function<QPoint()> pointer;
        // Each screen's full and available rectangle, the primary first; the screens of the
        // Qt application when not given.
        std::function<QList<QPair<QRect, QRect>>()> screens;
        // The caret as the input method reports it for the focused field, when it does; asked
        // before the accessibility interface.
        std::function<std::optional<QRect>()> caret;
        // Whether the keys that pick a row are still on their way to what takes them from
        // the application: the panel goes up once they are taken (or after KeysLimit), so a key
        // the user presses on seeing it drives the panel.
        std::function<bool()> keysPending;
    };

    explicit SnippetSuggestionPanel(Environment environment, QObject* parent = nullptr);
    ~SnippetSuggestionPanel() override;

    // Places the panel at the caret and shows it. The placement waits for the accessibility
    // answer (at most CaretQueryLimit, then beside the pointer until the answer moves it to the
    // caret) and for its keys to be taken (at most KeysLimit); the panel counts as visible
    // from this call on.
    void showSuggestions(const SnippetSuggestionMenu& menu);
    // Redraws a visible panel in place, keeping its top edge; nothing when hidden.
    void updateSuggestions(const SnippetSuggestionMenu& menu);
    void hide();

    bool isVisible() const { return m_visible; }
    bool hasWindow() const { return m_window != nullptr; }
    const SnippetSuggestionMenu& menu() const { return m_menu; }
    // Where the panel is (or will be once placed); empty until placed.
    QRect geometry() const { return m_geometry; }
    // How many shows have been placed on screen.
    int placements() const { return m_placements; }

    static QSize sizeFor(const SnippetSuggestionMenu& menu);
    // The top-left corner for a panel of `size`: under the caret, else the element, else the
    // pointer. `screens` are the screens' full rectangles.
    static QPoint anchoredOrigin(const std::optional<FocusedElement>& element, QPoint pointer,
                                 QSize size, const QList<QRect>& screens);
    // `origin` moved so the panel lies inside the available area of the screen it is on, with
    // ScreenMargin to spare. `screens` pairs each screen's full and available rectangle.
    static QPoint clampedOrigin(QPoint origin, QSize size,
                                const QList<QPair<QRect, QRect>>& screens);

signals:
    // The panel was placed on screen (after a show).
    void placed(const QRect& geometry);

private:
    Task<void> place(quint64 generation);
    Task<bool> awaitKeys(quint64 generation);
    void placeAt(const std::optional<FocusedElement>& element);
    void applyGeometry(const QRect& geometry);
    QList<QPair<QRect, QRect>> screens() const;
    QPoint pointer() const;

    Environment m_env;
    SnippetSuggestionMenu m_menu;
    bool m_visible = false;
    quint64 m_generation = 0;
    QRect m_geometry;
    int m_placements = 0;
    std::unique_ptr<SuggestionPanelWindow> m_window;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace penwick
