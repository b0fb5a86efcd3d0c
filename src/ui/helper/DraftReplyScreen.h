#pragma once

#include "ui/helper/DraftReplyScreenModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace penwick {

// The helper panel's Reply to This screen: a header (back, the tool's title, close), the message
// being replied to, then one page chosen by the drafting status: progress, the failure with an
// optional "Try Again", or the drafts, one card per language with a copy button each and the
// name placeholders highlighted. It reads the state and never writes it; the host does the work
// through the callbacks. Escape leaves the tool as Back does.
class DraftReplyScreen final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onBack;
        // None: the failed page offers no retry.
        std::function<void()> onRetry;
        // Copies the draft at a position; true when it reached the clipboard.
        std::function<bool(int)> onCopy;
        // None: the close button does nothing.
        std::function<void()> onDismiss;
    };

    DraftReplyScreen(DraftReplyState& state, std::optional<QString> capturedText,
                     Callbacks callbacks, QWidget* parent = nullptr);
    ~DraftReplyScreen() override;

    const DraftReplyState* state() const { return m_state; }
    const DraftReplyScreenModel& model() const { return m_model; }
    DraftReplyScreenModel::Page shownPage() const { return m_page; }
    // The copy button of draft `index`, for tests; null when the drafts are not shown.
    QPushButton* copyButton(int index) const;

Q_SIGNALS:
    // Another page is shown (or the drafts page changed): the host re-fits to the new size.
    void pageChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void queueRefresh();
    void refresh();
    QWidget* buildDrafts();
    void copy(int index);

    QPointer<DraftReplyState> m_state;
    Callbacks m_callbacks;
    DraftReplyScreenModel m_model;
    DraftReplyScreenModel::Page m_page;
    QVBoxLayout* m_pageLayout = nullptr;
    QWidget* m_pageWidget = nullptr;
    bool m_refreshQueued = false;
};

} // namespace penwick
