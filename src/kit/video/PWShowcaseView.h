#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsBlurEffect;
class QVariantAnimation;

namespace penwick {

class PWButton;
class PWCloseButton;
class PWLoopingVideoView;

// A showcase page's picture: a still image or a muted looping clip.
struct PWShowcaseMedia {
    enum class Kind { image, video };
    static PWShowcaseMedia image(QImage picture) { return {Kind::image, std::move(picture), {}}; }
    static PWShowcaseMedia video(QUrl url) { return {Kind::video, {}, std::move(url)}; }

    Kind kind = Kind::image;
    QImage picture;
    QUrl url;
};

// One page of the showcase. The footer, when given, builds the view shown between the texts and
// the buttons each time the page is shown.
struct PWShowcaseItem {
    int id = 0;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<PWShowcaseMedia> media;
    std::function<QWidget*()> footer;
    // The media area is scaled by this around `zoomAnchor` (0...1 of its width and height).
    qreal zoomScale = 1;
    QPointF zoomAnchor{0.5, 0.5};
};

// The showcase's paging, without a widget: which page is shown and what the card says about it.
class ShowcaseModel {
public:
    explicit ShowcaseModel(int pageCount) : m_count(std::max(0, pageCount)) {}

    int pageCount() const { return m_count; }
    int activeIndex() const { return m_index; }
    bool isLastPage() const { return m_index == m_count - 1; }
    // The Back button shows from the second page on.
    bool showsBack() const { return m_index != 0; }

    enum class Step { moved, completed };
    // Moves to the next page; on the last page, or with no pages, the tour is complete instead
    // and nothing changes.
    Step advance();
    // Moves to the previous page; false (nothing changes) on the first page.
    bool goBack();

    // "Get Started" with no pages or on the last page, "Continue" on the first, else "Next".
    QString primaryTitle() const;
    QString primaryHint() const;
    // "Step i of n" for the page dots; empty with no pages.
    QString stepLabel() const;

    // Title and subtitle, absent and empty ones left out, joined by ". ".
    static QString textLabel(const std::optional<QString>& title,
                             const std::optional<QString>& subtitle);
    static bool hasText(const std::optional<QString>& title,
                        const std::optional<QString>& subtitle);

private:
    int m_count;
    int m_index = 0;
};

// A paged tour card, 640 wide: media across the top, page dots, title and subtitle, an optional
// footer, then Back (from the second page on) and a primary button that reads "Continue",
// "Next" or "Get Started"; a round close button sits in the top-right corner. It takes the
// keyboard focus when shown (drawing no ring): the right arrow advances, the left goes back and
// Escape calls `onExit`. Moving on from the last page calls `onComplete`. The card never removes
// itself: its owner does.
//
// A page change slides the dots, cross-fades the texts, changes the zoom and shows or hides Back
// and the footer along one ease-out curve; the media and the texts each blur briefly.
class PWShowcaseView final : public QWidget {
    Q_OBJECT
public:
    PWShowcaseView(QList<PWShowcaseItem> items, std::function<void()> onExit,
                   std::function<void()> onComplete, const ShowcaseStyle& style = defaultStyle(),
                   QWidget* parent = nullptr);
    ~PWShowcaseView() override;

    static const ShowcaseStyle& defaultStyle();

    const ShowcaseModel& model() const { return m_model; }
    int activeIndex() const { return m_model.activeIndex(); }
    // The page operations the buttons and the arrow keys call.
    void advance();
    void goBack();

    PWControl* primaryButton() const;
    PWControl* backButton() const;
    PWControl* closeButton() const;
    PWControl* pageDots() const;
    PWControl* textRegion() const;
    // The running clip of the page shown, or null.
    PWLoopingVideoView* videoView() const;
    // The footer of the page shown, or null.
    QWidget* footer() const { return m_footer; }
    // The media area's content rectangle after the zoom, in the media area's coordinates.
    QRectF mediaContentRect() const;

    // Brings every running transition to its end state at once.
    void finishTransitions();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Card;
    class MediaArea;
    class Dots;
    class TextRegion;
    class CardButton;

    void showPage(int previous);

    const ShowcaseStyle m_style;
    QList<PWShowcaseItem> m_items;
    std::function<void()> m_onExit;
    std::function<void()> m_onComplete;
    ShowcaseModel m_model;
    // The page shown before the current one, while the page transition runs from it.
    int m_from = -1;
    QWidget* m_card = nullptr;
    MediaArea* m_media = nullptr;
    Dots* m_dots = nullptr;
    TextRegion* m_text = nullptr;
    QWidget* m_footerHolder = nullptr;
    QPointer<QWidget> m_footer;
    CardButton* m_back = nullptr;
    CardButton* m_primary = nullptr;
    PWCloseButton* m_close = nullptr;
    QVariantAnimation* m_page = nullptr;
    QVariantAnimation* m_pulse = nullptr;
    QGraphicsBlurEffect* m_mediaBlur = nullptr;
    QGraphicsBlurEffect* m_textBlur = nullptr;
};

} // namespace penwick
