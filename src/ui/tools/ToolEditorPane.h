#pragma once

#include "editor/view/EditorViewAssembly.h"
#include "foundation/Scheduler.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace penwick {

class Scheduler;
class ToolButton;
class WickTextView;

// One editor of the tool screens on its rounded card: a live WickTextView inset 8 at the top and
// leading edge, 16 at the trailing and 12 at the bottom. An input pane (the standard extensions)
// carries "Clear" and "Paste" in its top trailing corner and, 150 ms after it is first shown,
// keeps a band above the text free for them, so the first line never runs under the buttons; a
// result pane (the minimal extensions) is read-only.
class ToolEditorPane final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { input, result };
    static constexpr Duration kReserveDelay = std::chrono::milliseconds(150);

    ToolEditorPane(const EditorCollaborators& collaborators, Scheduler& scheduler, Kind kind,
                   QColor background, QWidget* parent = nullptr);
    ~ToolEditorPane() override;

    EditorContext& context() const { return m_editor->context(); }
    WickTextView& textView() const { return m_editor->view(); }
    ToolButton* clearButton() const { return m_clear; }
    ToolButton* pasteButton() const { return m_paste; }
    // The band kept free above the text; 0 until reserved or when the pane is too narrow.
    int reservedBand() const { return m_band; }

Q_SIGNALS:
    void clearRequested();
    void pasteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reserveButtonCorner();
    void placeButtons();

    Scheduler& m_scheduler;
    Kind m_kind;
    QColor m_background;
    std::unique_ptr<EditorViewAssembly> m_editor;
    QWidget* m_buttons = nullptr;
    ToolButton* m_clear = nullptr;
    ToolButton* m_paste = nullptr;
    int m_band = 0;
    bool m_reserveScheduled = false;
};

} // namespace penwick
