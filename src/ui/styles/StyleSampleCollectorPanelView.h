#pragma once

#include "styles/StyleSampleCollectorState.h"

#include <QPointer>
#include <QWidget>

namespace penwick {

// The content of the floating sample-collector panel, 340 pixels wide and as high as its page:
// while collecting, the header (title, sample counter, close), the accessibility hint, the
// 200-pixel list of samples grouped by channel (with the style's existing samples, dimmed, when
// adding to one), the capture error and the Capture / Finish bar; the question whether to drop
// the samples; after Finish, the success or error page with Done. Every control calls one of
// the state's callbacks and takes no keyboard focus. The page is built again at every change of
// the state; the old one goes on the next turn of the event loop, so a control may change the
// state from its own click.
class StyleSampleCollectorPanelView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 340;
    static constexpr int ListHeight = 200;
    static constexpr qsizetype PreviewLength = 120;

    explicit StyleSampleCollectorPanelView(StyleSampleCollectorState& state,
                                           QWidget* parent = nullptr);
    ~StyleSampleCollectorPanelView() override;

    StyleSampleCollectorState& state() const { return m_state; }
    // The page shown now.
    QWidget* page() const { return m_page; }
    QSize sizeHint() const override;

    // The outcome page's title and message for the state's phase and mode.
    static QString outcomeTitle(const StyleSampleCollectorState::Phase& phase,
                                const StyleSampleCollectorState::Mode& mode);
    static QString outcomeMessage(const StyleSampleCollectorState::Phase& phase,
                                  const StyleSampleCollectorState::Mode& mode);
    // What the Finish button says to assistive technologies.
    static QString finishAccessibleName(const StyleSampleCollectorState& state);
    // The first `maxLength` UTF-16 units of the text, as one line.
    static QString samplePreview(const AttributedText& text, qsizetype maxLength = PreviewLength);

Q_SIGNALS:
    // The page was rebuilt; its fitting size may differ.
    void pageChanged();

public Q_SLOTS:
    void render();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildCollectingPage();
    QWidget* buildDiscardPage();
    QWidget* buildOutcomePage();

    StyleSampleCollectorState& m_state;
    QPointer<QWidget> m_page;
};

} // namespace penwick
