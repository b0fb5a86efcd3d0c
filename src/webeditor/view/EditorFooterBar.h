#pragma once

#include "editor/features/EditorState.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace penwick {

class FooterGlyph;

// The bar along the bottom of the template editor: word and character counts, the character-limit
// gauge while a limit applies (a maximum of 1 or more), and the save status at the trailing edge.
// Passive: it shows what EditorState and its owner say and writes nothing.
class EditorFooterBar final : public QWidget {
    Q_OBJECT
public:
    explicit EditorFooterBar(EditorState& editorState, QWidget* parent = nullptr);

    // The library is kept in memory only (Continue Without Saving): a save is no "Saved just
    // now", it lasts until Penwick quits.
    void setLibraryNotKept(bool notKept);

    // What the editor's character-limit check last reported; a maximum below 1 hides the gauge.
    void setCharLimit(qint64 count, qint64 maximum, bool atLimit);

    // The visible texts, for tests and assistive technologies.
    QString wordText() const;
    QString charText() const;
    QString limitText() const;  // empty while hidden
    QString statusText() const; // empty while idle
    bool limitIsAlarming() const { return m_atLimit; }

    // "Unsaved changes", "Saving...", "Saved just now" ("Kept until Penwick quits" when the
    // library is not kept), "Error: <message>"; empty for idle.
    static QString statusTextFor(const EditorSaveStatus& status, bool libraryNotKept = false);

private:
    void refresh();

    QPointer<EditorState> m_state;
    qint64 m_limitCount = 0;
    qint64 m_limitMax = 0;
    bool m_atLimit = false;
    bool m_libraryNotKept = false;
    QLabel* m_words = nullptr;
    QLabel* m_chars = nullptr;
    QWidget* m_limitGroup = nullptr;
    FooterGlyph* m_limitGlyph = nullptr;
    QLabel* m_limit = nullptr;
    QWidget* m_statusGroup = nullptr;
    FooterGlyph* m_statusGlyph = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace penwick
