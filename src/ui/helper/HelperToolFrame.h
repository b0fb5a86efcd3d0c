#pragma once

#include "ui/helper/HelperToolModels.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace penwick {

class HelperBackButton;
class HelperCloseButton;
class HelperPillButton;
class ToolSelectedTextRow;

// The frame the helper panel's AI tool screens share: a 44-point header (icon, title, AI badge,
// back and close buttons), the selected-text row, and one card: processing (spinner and message),
// done (check mark and message), failed (warning, message, "Try Again") or the screen's own page.
// It holds no state; its screen tells it which card to show.
class HelperToolFrame final : public QWidget {
    Q_OBJECT
public:
    HelperToolFrame(HelperToolScreen screen, QWidget* parent = nullptr);

    HelperToolScreen screen() const { return m_screen; }
    // None hides the row; an empty text still shows it.
    void setSelectedText(const std::optional<QString>& text, const QString& prefix = {});
    void setCard(const ToolScreenCard& card);
    const ToolScreenCard& card() const { return m_card; }
    // Whether the failed card offers "Try Again".
    void setRetryAvailable(bool available);
    // Shown under the processing message (the translate screen's language chip); the frame owns
    // it.
    void setProcessingExtra(QWidget* extra);
    // The page shown for ToolScreenCard::Kind::picker; the frame owns it.
    void setCustomPage(QWidget* page);

    std::function<void()> onBack;
    std::function<void()> onClose;
    std::function<void()> onRetry;

    // What the cards show, for checks.
    QWidget* processingCard() const { return m_processing; }
    QWidget* doneCard() const { return m_done; }
    QWidget* failedCard() const { return m_failed; }
    QString shownMessage() const;
    HelperPillButton* retryButton() const { return m_retry; }
    HelperBackButton* backButton() const { return m_back; }
    HelperCloseButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HelperToolScreen m_screen;
    ToolFrameValues m_values;
    ToolScreenCard m_card;
    QWidget* m_header;
    HelperBackButton* m_back;
    HelperCloseButton* m_close;
    ToolSelectedTextRow* m_row;
    QWidget* m_processing;
    QVBoxLayout* m_processingLayout;
    QLabel* m_processingMessage;
    QWidget* m_done;
    QLabel* m_doneMessage;
    QWidget* m_failed;
    QLabel* m_failedMessage;
    HelperPillButton* m_retry;
    QPointer<QWidget> m_custom;
    QVBoxLayout* m_column;
    bool m_retryAvailable = true;
};

// The fix-grammar tool's screen: the frame over a FixGrammarState. It never writes the state;
// back, retry and close go to the host's callbacks.
class FixGrammarScreen final : public QWidget {
    Q_OBJECT
public:
    FixGrammarScreen(HelperWickViewModel& model, QWidget* parent = nullptr);

    HelperToolFrame* frame() const { return m_frame; }
    // Rebinds to the view model's current state object (a new one per activation).
    void refresh();

    std::function<void()> onBack;
    std::function<void()> onRetry;
    std::function<void()> onDismiss;

private:
    HelperWickViewModel& m_model;
    HelperToolFrame* m_frame;
    QPointer<FixGrammarState> m_state;
    QPropertyNotifier m_statusNotifier;
};

// Cuts `text` to `lines` lines of `width` in `metrics`, the last ending in an ellipsis.
QString elideToLines(const QFontMetrics& metrics, const QString& text, int width, int lines);

} // namespace penwick
