#pragma once

#include "foundation/Task.h"

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace penwick {

// The element of another application that has the keyboard focus, as far as that application
// describes it to assistive technologies. Rectangles are in screen pixels from the top left of
// the screen. Every field that the element does not offer is absent.
struct FocusedElement {
    struct Range {
        qint64 start = 0; // in characters of the element's text
        qint64 length = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    qint64 processId = 0;
    // The role as the accessibility tree names it ("text", "entry", "terminal", ...).
    QString role;
    // Whether the element offers its text at all (a text field, a document).
    bool hasText = false;
    std::optional<Range> selectedRange;
    // The selected text, at most MaxSelectedText characters of it; empty when nothing is
    // selected; absent when the element has no text.
    std::optional<QString> selectedText;
    // The selection's bounds, or with nothing selected the caret's (zero width, the caret's
    // height); absent when the element does not tell.
    std::optional<QRect> caretBounds;
    // The element's own bounds.
    std::optional<QRect> frame;
    // With nothing selected: the text just before the caret, at most MaxTextBeforeCaret
    // characters of it, as the element holds it; absent otherwise.
    std::optional<QString> textBeforeCaret;

    static constexpr qint64 MaxSelectedText = 65536;
    static constexpr int MaxTextBeforeCaret = 80;

    friend bool operator==(const FocusedElement&, const FocusedElement&) = default;
};

// A search for the focused element, and whether the program it was asked about is there to ask.
struct FocusSearch {
    std::optional<FocusedElement> element;
    // The program named by the search's process hint has no application on the accessibility
    // interface: it does not describe itself (assistive technologies are off for it), so asking
    // again a moment later cannot find its element either.
    bool hintedProcessAbsent = false;
};

// Reads the focused element of other applications through the desktop's accessibility
// interface. Queries go to other programs, which may be slow or hung, so they never run on the
// caller's thread: each is a task that resumes on it.
class AccessibilityReader {
public:
    virtual ~AccessibilityReader() = default;

    // Whether the accessibility interface can be reached at all. Answers after the first query
    // (or prepare()); until then it is optimistic.
    virtual bool isAvailable() const = 0;

    // The focused element, searched first in the program with `processHint` (the frontmost
    // application's process) when given. Absent when no application reports a focused element
    // or the interface cannot be reached.
    virtual Task<std::optional<FocusedElement>>
    focusedElement(std::optional<qint64> processHint = std::nullopt) = 0;
    // The same, saying too whether the hinted program is on the interface at all. By default
    // it is taken to be.
    virtual Task<FocusSearch> searchFocus(std::optional<qint64> processHint) {
        FocusSearch search;
        Task<std::optional<FocusedElement>> finding = focusedElement(processHint);
        search.element = co_await finding;
        co_return search;
    }

    // Finds the focused element now and keeps it (in place of the one kept before), so that
    // describeKeptElement() describes it later even once it has lost the focus: a keyboard grab
    // takes the focus from it for a while, and some toolkits then report no element focused.
    // False when none is focused. By default the element is found again when described.
    virtual Task<bool> keepFocusedElement(std::optional<qint64> processHint = std::nullopt) {
        m_keptHint = processHint;
        co_return isAvailable();
    }
    // The kept element as it is now; absent when none is kept or it is gone.
    virtual Task<std::optional<FocusedElement>> describeKeptElement() {
        auto reading = focusedElement(m_keptHint);
        co_return co_await reading;
    }

    // Whether the program of `processId` still shows `text` selected (spaces aside) in one of
    // its windows, whichever has the keyboard focus now: a program keeps what it put on PRIMARY
    // after its selection went, and loses its focused element once another window takes the
    // focus. Absent when it cannot be told: the program is not on the interface, or its windows
    // hold more than one search looks through.
    virtual Task<std::optional<bool>> showsSelected(qint64 processId, QString text) {
        Q_UNUSED(processId);
        Q_UNUSED(text);
        co_return std::nullopt;
    }

private:
    std::optional<qint64> m_keptHint;
};

// Focused elements set by hand, for tests and for sessions without an accessibility bus.
class InMemoryAccessibilityReader final : public AccessibilityReader {
public:
    explicit InMemoryAccessibilityReader(bool available = true) : m_available(available) {}

    bool isAvailable() const override { return m_available; }
    Task<std::optional<FocusedElement>> focusedElement(std::optional<qint64> processHint) override {
        m_lastHint = processHint;
        ++m_queries;
        co_return m_available && !m_focusLost ? answer() : std::nullopt;
    }
    Task<FocusSearch> searchFocus(std::optional<qint64> processHint) override {
        FocusSearch search;
        Task<std::optional<FocusedElement>> finding = focusedElement(processHint);
        search.element = co_await finding;
        search.hintedProcessAbsent = processHint && m_hintedAbsent;
        co_return search;
    }

    // The element that has the focus, and its text.
    void setFocused(std::optional<FocusedElement> element) { m_focused = std::move(element); }
    // Whether hinted programs are missing from the interface (they describe nothing).
    void setHintedProcessAbsent(bool absent) { m_hintedAbsent = absent; }
    // While lost, the focused element is still there (and a kept one still described), yet no
    // element reports the focus: as under another program's keyboard grab.
    void setFocusLost(bool lost) { m_focusLost = lost; }
    // The next description gives `text` before the caret, as a program that answered before it
    // handled its latest keys; later ones the element as set.
    void answerNextWith(QString text) { m_nextText = std::move(text); }
    Task<bool> keepFocusedElement(std::optional<qint64> processHint) override {
        m_lastHint = processHint;
        ++m_queries;
        m_kept = m_available && !m_focusLost && m_focused;
        co_return m_kept;
    }
    Task<std::optional<FocusedElement>> describeKeptElement() override {
        co_return m_kept ? answer() : std::nullopt;
    }
    // The focused element (focused or not) is the program's only one that can hold a selection.
    Task<std::optional<bool>> showsSelected(qint64 processId, QString text) override {
        Q_UNUSED(processId);
        ++m_queries;
        if (!m_available || m_hintedAbsent)
            co_return std::nullopt;
        co_return m_focused && m_focused->selectedText &&
            m_focused->selectedText->simplified() == text.simplified();
    }
    int queryCount() const { return m_queries; }
    std::optional<qint64> lastProcessHint() const { return m_lastHint; }

private:
    std::optional<FocusedElement> answer() {
        std::optional<FocusedElement> out = m_focused;
        if (out && m_nextText)
            out->textBeforeCaret = *m_nextText;
        m_nextText.reset();
        return out;
    }

    bool m_available;
    bool m_hintedAbsent = false;
    std::optional<FocusedElement> m_focused;
    bool m_focusLost = false;
    bool m_kept = false;
    std::optional<QString> m_nextText;
    std::optional<qint64> m_lastHint;
    int m_queries = 0;
};

} // namespace penwick
