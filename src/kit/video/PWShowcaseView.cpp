#include "kit/video/PWShowcaseView.h"

#include "kit/KitPainter.h"
#include "kit/PWButtons.h"
#include "kit/video/PWLoopingVideoView.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace penwick {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("PWShowcaseView", text);
}

qreal mix(qreal from, qreal to, qreal t) {
    return from + (to - from) * t;
}

bool present(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// A still picture fitted into its rectangle with its aspect ratio kept.
class ImageView final : public QWidget {
public:
    explicit ImageView(QImage image) : m_image(std::move(image)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(PWLoopingVideoView::fittedRect(QSizeF(m_image.size()), QRectF(rect())),
                          m_image);
    }

private:
    QImage m_image;
};

// Text laid out in lines of `width`, at most `maxLines` (0: any), each line centred; the last
// line that fits is elided.
struct TextBlock {
    QList<std::pair<QString, qreal>> lines; // text and width
    qreal lineHeight = 0;
    qreal height() const { return lineHeight * qreal(lines.size()); }
};

TextBlock layoutText(const QString& text, const QFont& font, qreal width, int maxLines) {
    TextBlock block;
    const QFontMetricsF metrics(font);
    block.lineHeight = metrics.lineSpacing();
    if (text.isEmpty())
        return block;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(maxLines == 1 ? QTextOption::NoWrap : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = maxLines > 0 && block.lines.size() == maxLines - 1;
        QString part =
            last ? text.mid(line.textStart()) : text.mid(line.textStart(), line.textLength());
        if (last || maxLines == 1)
            part = metrics.elidedText(part.trimmed(), Qt::ElideRight, width);
        part = part.trimmed();
        block.lines.append({part, metrics.horizontalAdvance(part)});
        if (last)
            break;
    }
    layout.endLayout();
    return block;
}

} // namespace

// ShowcaseModel

ShowcaseModel::Step ShowcaseModel::advance() {
    if (m_count == 0 || isLastPage())
        return Step::completed;
    m_index = std::min(m_count - 1, m_index + 1);
    return Step::moved;
}

bool ShowcaseModel::goBack() {
    if (m_index < 1)
        return false;
    m_index = std::max(m_index - 1, 0);
    return true;
}

QString ShowcaseModel::primaryTitle() const {
    if (m_count == 0 || isLastPage())
        return QStringLiteral("Get Started");
    return m_index == 0 ? QStringLiteral("Continue") : QStringLiteral("Next");
}

QString ShowcaseModel::primaryHint() const {
    return m_count == 0 || isLastPage() ? tr("Finishes and closes")
                                        : tr("Advances to next feature");
}

QString ShowcaseModel::stepLabel() const {
    if (m_count == 0)
        return {};
    return tr("Step %1 of %2").arg(m_index + 1).arg(m_count);
}

QString ShowcaseModel::textLabel(const std::optional<QString>& title,
                                 const std::optional<QString>& subtitle) {
    QStringList parts;
    if (present(title))
        parts << *title;
    if (present(subtitle))
        parts << *subtitle;
    return parts.join(QStringLiteral(". "));
}

bool ShowcaseModel::hasText(const std::optional<QString>& title,
                            const std::optional<QString>& subtitle) {
    return present(title) || present(subtitle);
}

// The parts of the card

// The white card itself, clipped to its rounded shape; it also draws the page dots (see Dots).
class PWShowcaseView::Card final : public QWidget {
public:
    explicit Card(PWShowcaseView& owner) : m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override {
        const ShowcaseStyle& style = m_owner.m_style;
        QPainterPath shape;
        const QRectF inset = QRectF(rect()).adjusted(style.clipInset, style.clipInset,
                                                     -style.clipInset, -style.clipInset);
        shape.addRoundedRect(inset, style.cornerRadius, style.cornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }

private:
    PWShowcaseView& m_owner;
};

// The media area: the page's picture or clip, zoomed around its anchor; only the current
// page's media is built.
class PWShowcaseView::MediaArea final : public QWidget {
public:
    explicit MediaArea(PWShowcaseView& owner) : m_owner(owner) {
        setFixedHeight(int(owner.m_style.mediaHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void showMedia(const std::optional<PWShowcaseMedia>& media) {
        // The same clip on the next page keeps its player running.
        if (media && media->kind == PWShowcaseMedia::Kind::video && m_video &&
            m_video->url() == media->url)
            return;
        delete m_content;
        m_content = nullptr;
        m_video = nullptr;
        if (!media)
            return;
        if (media->kind == PWShowcaseMedia::Kind::video) {
            m_video = new PWLoopingVideoView(media->url, this);
            m_content = m_video;
        } else {
            m_content = new ImageView(media->picture);
            m_content->setParent(this);
        }
        placeContent();
        m_content->show();
    }

    void setZoom(qreal scale, QPointF anchor) {
        m_scale = scale;
        m_anchor = anchor;
        placeContent();
    }

    QRectF contentRect() const {
        const QRectF area(rect());
        const QPointF fixed(area.left() + m_anchor.x() * area.width(),
                            area.top() + m_anchor.y() * area.height());
        return QRectF(fixed + (area.topLeft() - fixed) * m_scale,
                      fixed + (area.bottomRight() - fixed) * m_scale);
    }

    PWLoopingVideoView* video() const { return m_video; }

protected:
    void resizeEvent(QResizeEvent*) override { placeContent(); }

private:
    void placeContent() {
        if (m_content)
            m_content->setGeometry(contentRect().toAlignedRect());
    }

    PWShowcaseView& m_owner;
    QWidget* m_content = nullptr;
    PWLoopingVideoView* m_video = nullptr;
    qreal m_scale = 1;
    QPointF m_anchor{0.5, 0.5};
};

// The page dots as one element for assistive technologies. The card draws them, 10 below this
// element's place, so the offset moves no neighbour.
class PWShowcaseView::Dots final : public PWControl {
public:
    explicit Dots(PWShowcaseView& owner) : m_owner(owner) {
        setClickable(false);
        setAccessibleRole(QAccessible::StaticText);
        setIdentifier(QStringLiteral("showcase_indicator"));
        const ShowcaseStyle& style = owner.m_style;
        setFixedHeight(int(std::ceil(style.dotSize + style.dotsBottomPadding)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The dots' rectangles and opacities in the card's coordinates, at `progress` of the way
    // from page `from` to page `to`.
    void paintDots(QPainter& painter, int from, int to, qreal progress) const {
        const ShowcaseStyle& style = m_owner.m_style;
        const int count = m_owner.m_model.pageCount();
        if (count == 0)
            return;
        QList<qreal> widths;
        qreal total = 0;
        for (int i = 0; i < count; ++i) {
            const qreal a = i == from ? style.activeDotWidth : style.dotSize;
            const qreal b = i == to ? style.activeDotWidth : style.dotSize;
            widths.append(mix(a, b, progress));
            total += widths.last();
        }
        total += style.dotSpacing * (count - 1);
        const QRectF box(mapTo(m_owner.m_card, QPoint(0, 0)), QSizeF(size()));
        qreal x = box.center().x() - total / 2;
        const qreal y = box.top() + style.dotsOffset;
        for (int i = 0; i < count; ++i) {
            const qreal a = i == from ? 1 : style.inactiveDotOpacity;
            const qreal b = i == to ? 1 : style.inactiveDotOpacity;
            painter.setOpacity(mix(a, b, progress));
            KitPainter::fillRoundedRect(painter, QRectF(x, y, widths.at(i), style.dotSize),
                                        style.dotSize / 2, style.dotColor);
            x += widths.at(i) + style.dotSpacing;
        }
        painter.setOpacity(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    PWShowcaseView& m_owner;
};

// Every page's title and subtitle laid over each other, so the region is as tall as the tallest
// and the card keeps its height; the page shown is opaque, the others transparent.
class PWShowcaseView::TextRegion final : public PWControl {
public:
    explicit TextRegion(PWShowcaseView& owner) : m_owner(owner) {
        setClickable(false);
        setAccessibleRole(QAccessible::StaticText);
        setIdentifier(QStringLiteral("showcase_text_content"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    qreal textWidth() const {
        return m_owner.m_style.width - 2 * m_owner.m_style.textHorizontalPadding;
    }

    std::pair<TextBlock, TextBlock> blocks(const PWShowcaseItem& item) const {
        const ShowcaseStyle& style = m_owner.m_style;
        return {layoutText(present(item.title) ? *item.title : QString(), style.title.font(),
                           textWidth(), 1),
                layoutText(present(item.subtitle) ? *item.subtitle : QString(),
                           style.subtitle.font(), textWidth(), 2)};
    }

    qreal blockHeight(const PWShowcaseItem& item) const {
        const auto [title, subtitle] = blocks(item);
        qreal height = title.height() + subtitle.height();
        if (!title.lines.isEmpty() && !subtitle.lines.isEmpty())
            height += m_owner.m_style.textSpacing;
        return height;
    }

    QSize sizeHint() const override {
        qreal tallest = 0;
        for (const PWShowcaseItem& item : m_owner.m_items)
            tallest = std::max(tallest, blockHeight(item));
        return QSize(int(textWidth()), int(std::ceil(tallest)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    QString accessibleText() const override {
        const int index = m_owner.m_model.activeIndex();
        if (index < 0 || index >= m_owner.m_items.size())
            return {};
        const PWShowcaseItem& item = m_owner.m_items.at(index);
        return ShowcaseModel::textLabel(item.title, item.subtitle);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ShowcaseStyle& style = m_owner.m_style;
        const qreal progress = m_owner.m_page->currentValue().toReal();
        for (int i = 0; i < m_owner.m_items.size(); ++i) {
            const qreal from = i == m_owner.m_from ? 1 : 0;
            const qreal to = i == m_owner.m_model.activeIndex() ? 1 : 0;
            const qreal opacity = mix(from, to, progress);
            if (opacity <= 0)
                continue;
            painter.setOpacity(opacity);
            const auto [title, subtitle] = blocks(m_owner.m_items.at(i));
            qreal y = (height() - blockHeight(m_owner.m_items.at(i))) / 2;
            auto draw = [&](const TextBlock& block, const QFont& font, const QColor& color) {
                painter.setFont(font);
                painter.setPen(color);
                for (const auto& [text, width] : block.lines) {
                    painter.drawText(QRectF(0, y, this->width(), block.lineHeight),
                                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                                     text);
                    y += block.lineHeight;
                }
            };
            draw(title, style.title.font(), style.titleColor);
            if (!title.lines.isEmpty() && !subtitle.lines.isEmpty())
                y += style.textSpacing;
            draw(subtitle, style.subtitle.font(), style.subtitleColor);
        }
    }

private:
    PWShowcaseView& m_owner;
};

// Back and the primary button: a full-width label on a rounded fill, 42 high.
class PWShowcaseView::CardButton final : public PWControl {
public:
    CardButton(const ShowcaseStyle& style, QColor fill, QColor text, std::function<void()> action)
        : m_style(style), m_fill(std::move(fill)), m_textColor(std::move(text)),
          m_action(std::move(action)) {
        setFixedHeight(int(style.buttonHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setText(const QString& text) {
        m_text = text;
        update();
    }
    const QString& text() const { return m_text; }
    QString accessibleText() const override { return m_text; }

protected:
    void onActivated() override {
        if (m_action)
            m_action();
        PWControl::onActivated();
    }
    qreal focusRingRadius() const override { return m_style.buttonCornerRadius; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(contentOpacity());
        KitPainter::fillRoundedRect(painter, QRectF(rect()), m_style.buttonCornerRadius, m_fill);
        painter.setFont(m_style.buttonText.font());
        painter.setPen(m_textColor);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
        painter.setOpacity(1);
        paintFocusRing(painter);
    }

private:
    const ShowcaseStyle& m_style;
    QColor m_fill;
    QColor m_textColor;
    QString m_text;
    std::function<void()> m_action;
};

void PWShowcaseView::Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_owner.m_dots->paintDots(painter, m_owner.m_from, m_owner.m_model.activeIndex(),
                              m_owner.m_page->currentValue().toReal());
}

// PWShowcaseView

PWShowcaseView::PWShowcaseView(QList<PWShowcaseItem> items, std::function<void()> onExit,
                               std::function<void()> onComplete, const ShowcaseStyle& style,
                               QWidget* parent)
    : QWidget(parent), m_style(style), m_items(std::move(items)), m_onExit(std::move(onExit)),
      m_onComplete(std::move(onComplete)), m_model(int(m_items.size())) {
    setObjectName(QStringLiteral("showcase_container"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_page = new QVariantAnimation(this);
    m_page->setDuration(m_style.pageAnimationMs);
    m_page->setEasingCurve(QEasingCurve::OutCubic);
    m_page->setStartValue(0.0);
    m_page->setEndValue(1.0);
    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(m_style.blurPulseMs);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);

    const QMargins shadow =
        KitPainter::shadowMargins(m_style.shadow.blur, m_style.shadow.offset).toMargins();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadow);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* card = new Card(*this);
    m_card = card;
    card->setFixedWidth(int(m_style.width));
    outer->addWidget(card);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, int(m_style.bottomPadding));
    column->setSpacing(0);
    m_media = new MediaArea(*this);
    column->addWidget(m_media);

    auto* pageBlock = new QWidget;
    auto* pageColumn = new QVBoxLayout(pageBlock);
    pageColumn->setContentsMargins(0, int(m_style.pageBlockTopPadding), 0, 0);
    pageColumn->setSpacing(int(m_style.pageBlockSpacing));
    m_dots = new Dots(*this);
    pageColumn->addWidget(m_dots);
    m_text = new TextRegion(*this);
    pageColumn->addWidget(m_text, 0, Qt::AlignHCenter);
    column->addWidget(pageBlock);

    m_footerHolder = new QWidget;
    auto* footerColumn = new QVBoxLayout(m_footerHolder);
    footerColumn->setContentsMargins(0, int(m_style.footerTopPadding), 0, 0);
    footerColumn->setSpacing(0);
    column->addWidget(m_footerHolder);

    auto* buttons = new QWidget;
    buttons->setFixedWidth(int(m_style.buttonRowWidth));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, int(m_style.buttonRowTopPadding), 0, 0);
    row->setSpacing(int(m_style.buttonRowSpacing));
    m_back = new CardButton(m_style, m_style.backFill, m_style.backText, [this] { goBack(); });
    m_back->setText(tr("Back"));
    m_back->setIdentifier(QStringLiteral("showcase_button_back"));
    m_back->setAccessibleDescription(tr("Returns to previous feature"));
    m_primary =
        new CardButton(m_style, m_style.primaryFill, m_style.primaryText, [this] { advance(); });
    m_primary->setIdentifier(QStringLiteral("showcase_button_continue"));
    row->addWidget(m_back);
    row->addWidget(m_primary);
    column->addWidget(buttons, 0, Qt::AlignHCenter);

    m_close = new PWCloseButton(
        [this] {
            if (m_onExit)
                m_onExit();
        },
        QStringLiteral("Close"), m_style.closeFill, m_style.closeIcon);
    m_close->setParent(card);
    m_close->setFixedSize(m_close->sizeHint());
    m_close->show();
    m_close->setIdentifier(QStringLiteral("showcase_button_close"));
    m_close->setAccessibleDescription(tr("Dismisses this screen"));
    m_close->raise();

    m_mediaBlur = new QGraphicsBlurEffect(this);
    m_mediaBlur->setEnabled(false);
    m_media->setGraphicsEffect(m_mediaBlur);
    m_textBlur = new QGraphicsBlurEffect(this);
    m_textBlur->setEnabled(false);
    m_text->setGraphicsEffect(m_textBlur);

    connect(m_page, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        const PWShowcaseItem* from =
            m_from >= 0 && m_from < m_items.size() ? &m_items[m_from] : nullptr;
        const int index = m_model.activeIndex();
        const PWShowcaseItem* to = index < m_items.size() ? &m_items[index] : nullptr;
        const qreal fromScale = from ? from->zoomScale : 1;
        const QPointF fromAnchor = from ? from->zoomAnchor : QPointF(0.5, 0.5);
        const qreal toScale = to ? to->zoomScale : 1;
        const QPointF toAnchor = to ? to->zoomAnchor : QPointF(0.5, 0.5);
        m_media->setZoom(mix(fromScale, toScale, t), QPointF(mix(fromAnchor.x(), toAnchor.x(), t),
                                                             mix(fromAnchor.y(), toAnchor.y(), t)));
        if (auto* fade = m_footer
                             ? qobject_cast<QGraphicsOpacityEffect*>(m_footer->graphicsEffect())
                             : nullptr)
            fade->setOpacity(t);
        m_card->update();
        m_text->update();
    });
    connect(m_page, &QVariantAnimation::finished, this, [this] {
        if (m_footer)
            m_footer->setGraphicsEffect(nullptr);
    });
    // The blur pulse: up to its peak over the first half, back to none over the second.
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        const qreal x = t < 0.5 ? 2 * t : 2 - 2 * t;
        const qreal s = x * x * (3 - 2 * x);
        m_mediaBlur->setBlurRadius(m_style.mediaBlurPeak * s);
        m_textBlur->setBlurRadius(m_style.textBlurPeak * s);
    });
    connect(m_pulse, &QVariantAnimation::stateChanged, this,
            [this](QAbstractAnimation::State state) {
                const bool running = state == QAbstractAnimation::Running;
                m_mediaBlur->setEnabled(running);
                m_textBlur->setEnabled(running);
            });

    m_from = 0;
    showPage(-1);
    m_page->setCurrentTime(m_page->duration());
}

PWShowcaseView::~PWShowcaseView() {
    m_page->stop();
    m_pulse->stop();
}

const ShowcaseStyle& PWShowcaseView::defaultStyle() {
    static const ShowcaseStyle style;
    return style;
}

PWControl* PWShowcaseView::primaryButton() const {
    return m_primary;
}
PWControl* PWShowcaseView::backButton() const {
    return m_back;
}
PWControl* PWShowcaseView::closeButton() const {
    return m_close;
}
PWControl* PWShowcaseView::pageDots() const {
    return m_dots;
}
PWControl* PWShowcaseView::textRegion() const {
    return m_text;
}
PWLoopingVideoView* PWShowcaseView::videoView() const {
    return m_media->video();
}
QRectF PWShowcaseView::mediaContentRect() const {
    return m_media->contentRect();
}

void PWShowcaseView::advance() {
    const int previous = m_model.activeIndex();
    if (m_model.advance() == ShowcaseModel::Step::completed) {
        if (m_onComplete)
            m_onComplete();
        return;
    }
    showPage(previous);
}

void PWShowcaseView::goBack() {
    const int previous = m_model.activeIndex();
    if (m_model.goBack())
        showPage(previous);
}

void PWShowcaseView::showPage(int previous) {
    const int index = m_model.activeIndex();
    const PWShowcaseItem* item = index < m_items.size() ? &m_items[index] : nullptr;
    m_from = previous;

    m_media->showMedia(item ? item->media : std::nullopt);
    m_text->setVisible(item && ShowcaseModel::hasText(item->title, item->subtitle));
    m_text->setAccessibleName(m_text->accessibleText());
    m_dots->setAccessibleName(m_model.stepLabel());
    m_back->setVisible(m_model.showsBack());
    m_primary->setText(m_model.primaryTitle());
    m_primary->setAccessibleDescription(m_model.primaryHint());

    delete m_footer;
    if (item && item->footer) {
        m_footer = item->footer();
        if (m_footer) {
            auto* fade = new QGraphicsOpacityEffect(m_footer);
            fade->setOpacity(0);
            m_footer->setGraphicsEffect(fade);
            static_cast<QVBoxLayout*>(m_footerHolder->layout())
                ->addWidget(m_footer, 0, Qt::AlignHCenter);
        }
    }
    m_footerHolder->setVisible(m_footer != nullptr);

    m_page->stop();
    m_page->start();
    if (previous >= 0) {
        m_pulse->stop();
        m_pulse->start();
    }
    QAccessibleEvent changed(m_text, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void PWShowcaseView::finishTransitions() {
    if (m_page->state() == QAbstractAnimation::Running)
        m_page->setCurrentTime(m_page->duration());
    if (m_pulse->state() == QAbstractAnimation::Running)
        m_pulse->setCurrentTime(m_pulse->duration());
}

void PWShowcaseView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        if (m_onExit)
            m_onExit();
        return;
    case Qt::Key_Right:
        event->accept();
        advance();
        return;
    case Qt::Key_Left:
        event->accept();
        goBack();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PWShowcaseView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The keys work at once, without a click first.
    setFocus(Qt::OtherFocusReason);
}

void PWShowcaseView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_close->move(int(m_style.width - m_style.closePadding) - m_close->width(),
                  int(m_style.closePadding));
}

void PWShowcaseView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(m_card->geometry()), m_style.cornerRadius, m_style.cornerRadius);
    KitPainter::paintShadow(painter, shape, m_style.shadow.color, m_style.shadow.blur,
                            m_style.shadow.offset);
    painter.fillPath(shape, m_style.fill);
}

} // namespace penwick
