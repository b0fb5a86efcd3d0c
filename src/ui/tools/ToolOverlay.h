#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace penwick {

class ConsentSheet;
class ToolBackdrop;
class ToolPanel;
class ToolStatusCard;

// What the AI tool layers share: a dimmed backdrop that closes the tool when clicked, a panel
// centred over the window (it keeps its size, shrinking only to stay inside a small window),
// Escape to close, and the AI consent card over the panel. A tool builds its content into
// `toolPanel()` and binds it in `refresh()`, which runs again whenever the layer is resized.
class ToolOverlay : public QWidget {
    Q_OBJECT
public:
    ToolOverlay(const QString& name, QSize panelSize, std::function<void()> onDismiss,
                QWidget* parent);
    ~ToolOverlay() override;

    QWidget* panel() const;
    ConsentSheet* consentSheet() const { return m_consent; }

protected:
    ToolPanel* toolPanel() const { return m_panel; }
    // Closes the tool once: `closeModel` first, then the owner's `onDismiss`.
    void dismiss();
    virtual void closeModel() = 0;
    virtual void refresh() = 0;
    // Shows the consent card while `shown`, its answers going to `accept` and `decline`; takes it
    // away otherwise. With `needsProvider` (no AI provider is set up) the set-up card stands in
    // for it, whose way on is `openSettings`.
    void showConsent(bool shown, bool needsProvider, const QString& disclosure,
                     const std::function<void()>& accept, const std::function<void()>& decline,
                     const std::function<void()>& openSettings);
    // The row of a tool's top bar `bar`, "Back" (it closes the tool) already in it on the left.
    QHBoxLayout* addHeaderRow(QWidget* bar);
    // The status card over `area`: a spinner and `line` while busy, `line` as a failure once
    // failed, hidden otherwise.
    static void showStatus(ToolStatusCard* card, const QWidget* area, bool busy, bool failed,
                           const QString& line);
    // Ends a tool's construction: the layer covers its window and shows the model's state.
    void finishBuilding();

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QString m_name;
    QSize m_panelSize;
    std::function<void()> m_onDismiss;
    ToolBackdrop* m_backdrop = nullptr;
    ToolPanel* m_panel = nullptr;
    QPointer<ConsentSheet> m_consent;
    bool m_dismissed = false;
};

} // namespace penwick
