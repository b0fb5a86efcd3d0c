#include "ui/templates/LibraryPainters.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "kit/KitPainter.h"
#include "kit/SharedImageCache.h"
#include "ui/templates/LibraryControls.h"
#include "ui/templates/LibraryGridView.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace penwick {

namespace LibraryPainters {

namespace {

const QColor& previewText() {
    static const QColor color(0x51, 0x51, 0x51);
    return color;
}

// The scale of a hovered card, about its centre.
void scaleAbout(QPainter& painter, const QRectF& rect, qreal factor) {
    if (factor == 1) {
        return;
    }
    const QPointF centre = rect.center();
    painter.translate(centre);
    painter.scale(factor, factor);
    painter.translate(-centre);
}

// The frame's shadow reaches this far beyond its rectangle (with its antialiased edge).
constexpr qreal kFrameMargin = 6;

} // namespace

void paintCardFrameDirectly(QPainter& painter, const QRectF& rect, qreal radius,
                            const QColor& border, qreal borderWidth) {
    KitPainter::fillRoundedRect(painter, rect.translated(0, 1), radius,
                                Tokens::withOpacity(QColor(Qt::black), 0.05));
    KitPainter::fillRoundedRect(painter, rect.adjusted(-1, 2, 1, 4), radius + 1,
                                Tokens::withOpacity(QColor(Qt::black), 0.02));
    KitPainter::fillRoundedRect(painter, rect, radius, Tokens::white());
    KitPainter::strokeRoundedRectInside(painter, rect, radius, border, borderWidth);
}

namespace {

// Copies for a few window widths at most: past this, the oldest make way.
constexpr qsizetype kMostFrameBytes = 8 * 1024 * 1024;
// A start draws a few; a long session's resizes draw more, noted up to this many.
constexpr qsizetype kMostFramesNoted = 1024;

// The kept copies, some made ahead of the first paint by a worker (prerenderCardFrames).
SharedImageCache<CardFrameCopy>& frameCache() {
    static SharedImageCache<CardFrameCopy> shared(kMostFrameBytes, kMostFramesNoted);
    return shared;
}

QSize framePixels(const CardFrameCopy& key) {
    const QSizeF area = key.size + QSizeF(2 * kFrameMargin + 1, 2 * kFrameMargin + 1);
    return QSize(int(std::ceil(area.width() * key.ratio)),
                 int(std::ceil(area.height() * key.ratio)));
}

bool isSane(const CardFrameCopy& key) {
    const auto within = [](qreal v, qreal lo, qreal hi) { return v >= lo && v <= hi; };
    return within(key.size.width(), 1, 2048) && within(key.size.height(), 1, 2048) &&
           within(key.radius, 0, 128) && within(key.borderWidth, 0, 16) &&
           within(key.ratio, 0.25, 4) && key.fraction.x() >= 0 && key.fraction.x() < 1 &&
           key.fraction.y() >= 0 && key.fraction.y() < 1;
}

// The copy: the frame drawn with its position within a pixel, to land on whole pixels.
QImage renderFrame(const CardFrameCopy& key) {
    QImage copy(framePixels(key), QImage::Format_ARGB32_Premultiplied);
    copy.setDevicePixelRatio(key.ratio);
    copy.fill(Qt::transparent);
    QPainter onCopy(&copy);
    paintCardFrameDirectly(onCopy,
                           QRectF(key.fraction + QPointF(kFrameMargin, kFrameMargin), key.size),
                           key.radius, QColor::fromRgba(key.border), key.borderWidth);
    return copy;
}

} // namespace

size_t qHash(const CardFrameCopy& key, size_t seed) noexcept {
    return qHashMulti(seed, key.size.width(), key.size.height(), key.radius, key.border,
                      key.borderWidth, key.fraction.x(), key.fraction.y(), key.ratio);
}

// White rounded card with a soft shadow and its border. Its four antialiased fills are drawn once
// per look, size and position within a pixel, then copied: Qt's raster engine hands each fill of
// a card's height to its thread pool and waits for it, which a screen of tiles paid for again
// and again. A scaled card (hovered) is drawn as it is.
void paintCardFrame(QPainter& painter, const QRectF& rect, qreal radius, const QColor& border,
                    qreal borderWidth) {
    if (painter.transform().type() > QTransform::TxTranslate || !painter.device()) {
        paintCardFrameDirectly(painter, rect, radius, border, borderWidth);
        return;
    }
    // The part of the frame's position within a pixel is drawn into the copy, which then lands
    // on whole pixels: the same pixels as drawn directly.
    const QPointF at = painter.transform().map(rect.topLeft());
    const QPointF fraction(at.x() - std::floor(at.x()), at.y() - std::floor(at.y()));
    const CardFrameCopy key{rect.size(), radius,   border.rgba(),
                            borderWidth, fraction, painter.device()->devicePixelRatioF()};
    std::optional<QImage> copy = frameCache().find(key, true);
    if (!copy)
        copy = frameCache().keep(key, renderFrame(key), true);
    painter.drawImage(rect.topLeft() - fraction - QPointF(kFrameMargin, kFrameMargin), *copy);
}

QList<CardFrameCopy> cardFramesMade() {
    return frameCache().drawn();
}

void prerenderCardFrames(const QList<CardFrameCopy>& copies) {
    for (const CardFrameCopy& key : copies) {
        if (!isSane(key) || frameCache().find(key, false))
            continue;
        frameCache().keep(key, renderFrame(key), false);
    }
}

QByteArray encodeCardFrames(const QList<CardFrameCopy>& copies) {
    QByteArray text;
    const auto number = [](qreal v) { return QByteArray::number(v, 'g', 17); };
    for (const CardFrameCopy& key : copies) {
        text += number(key.size.width()) + ' ' + number(key.size.height()) + ' ' +
                number(key.radius) + ' ' + QByteArray::number(key.border, 16) + ' ' +
                number(key.borderWidth) + ' ' + number(key.fraction.x()) + ' ' +
                number(key.fraction.y()) + ' ' + number(key.ratio) + '\n';
    }
    return text;
}

QList<CardFrameCopy> decodeCardFrames(QByteArrayView text) {
    QList<CardFrameCopy> copies;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 8)
            continue;
        bool ok[8] = {};
        qreal v[8] = {};
        QRgb border = 0;
        for (int i = 0; i < 8; ++i) {
            if (i == 3)
                border = QRgb(fields[i].toUInt(&ok[i], 16));
            else
                v[i] = fields[i].toDouble(&ok[i]);
        }
        const CardFrameCopy key{QSizeF(v[0], v[1]), v[2], border, v[4], QPointF(v[5], v[6]), v[7]};
        if (std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) && isSane(key))
            copies.append(key);
    }
    return copies;
}

namespace {

void paintAccent(QPainter& painter, const QRectF& rect, const QColor& accent) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, Tokens::withOpacity(accent, 0.7));
    gradient.setColorAt(0.5, accent);
    gradient.setColorAt(1, Tokens::withOpacity(accent, 0.7));
    QPen pen(QBrush(gradient), 3, Qt::SolidLine, Qt::RoundCap);
    painter.save();
    painter.translate(rect.topLeft());
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(leftCornerStroke(14, 1.5, rect.height()));
    painter.restore();
}

void paintChevronRight(QPainter& painter, const QRectF& box, const QColor& color) {
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.38, box.top() + box.height() * 0.22);
    path.lineTo(box.left() + box.width() * 0.66, box.center().y());
    path.lineTo(box.left() + box.width() * 0.38, box.bottom() - box.height() * 0.22);
    painter.save();
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void paintCheckbox(QPainter& painter, const QRectF& box, bool selected) {
    KitPainter::fillRoundedRect(painter, box.translated(0, 1), 4,
                                Tokens::withOpacity(QColor(Qt::black), 0.1));
    KitPainter::fillRoundedRect(painter, box, 4, selected ? Tokens::accent() : Tokens::white());
    KitPainter::strokeRoundedRectInside(
        painter, box, 4, selected ? Tokens::accent() : QColor(0xC7, 0xC7, 0xCC), 1.5);
    if (selected) {
        KitIcons::paintNamed(painter, box.adjusted(3, 3, -3, -3), u"checkmark", Tokens::white(),
                             QFont::Bold);
    }
}

void drawElided(QPainter& painter, const QRectF& box, const QFont& font, const QColor& color,
                const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
    painter.setFont(font);
    painter.setPen(color);
    const QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, int(align) | Qt::TextSingleLine, elided);
}

} // namespace

void paintCollectionTile(QPainter& painter, const QRectF& rect, const CollectionTileLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleAbout(painter, rect, look.hovered && !look.selectionMode ? 1.01 : 1.0);
    const bool picked = look.selectionMode && look.selected;
    paintCardFrame(painter, rect, 14, picked ? Tokens::accent() : Tokens::borderHairline(),
                   picked ? 2 : 1);
    paintAccent(painter, rect, look.accent);
    const QRectF content = rect.adjusted(22, 18, -18, -16);
    drawElided(painter, QRectF(content.left(), content.top(), content.width() - 24, 20),
               Tokens::font(15, QFont::Bold, -0.15), Tokens::textPrimary(), look.name);
    const QRectF corner(content.right() - 16, content.top() + 1, 16, 16);
    if (look.selectionMode) {
        paintCheckbox(painter, corner, look.selected);
    } else {
        KitIcons::paintNamed(painter, corner, u"folder", Tokens::textFaint());
    }
    drawElided(painter, QRectF(content.left(), content.bottom() - 14, content.width() - 22, 14),
               Tokens::font(11), Tokens::textFaint(), look.countText,
               Qt::AlignLeft | Qt::AlignVCenter);
    if (!look.selectionMode) {
        paintChevronRight(painter, QRectF(content.right() - 14, content.bottom() - 14, 14, 14),
                          Tokens::textFaint());
    }
    painter.restore();
}

void paintFavoritesTile(QPainter& painter, const QRectF& rect, qint64 count, bool hovered) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleAbout(painter, rect, hovered ? 1.01 : 1.0);
    paintCardFrame(painter, rect, 14, Tokens::borderHairline(), 1);
    paintAccent(painter, rect, Tokens::amberSoft());
    const QRectF content = rect.adjusted(22, 18, -18, -16);
    drawElided(painter, QRectF(content.left(), content.top(), content.width() - 24, 20),
               Tokens::font(15, QFont::Bold, -0.15), Tokens::textPrimary(),
               QStringLiteral("Favorite Templates"));
    KitIcons::paintNamed(painter, QRectF(content.right() - 16, content.top() + 1, 16, 16),
                         u"Icons/star-filled", Tokens::amberSoft());
    drawElided(painter, QRectF(content.left(), content.bottom() - 14, content.width() - 22, 14),
               Tokens::font(11), Tokens::textFaint(),
               QStringLiteral("%1 template%2").arg(count).arg(count == 1 ? "" : "s"),
               Qt::AlignLeft | Qt::AlignVCenter);
    paintChevronRight(painter, QRectF(content.right() - 14, content.bottom() - 14, 14, 14),
                      Tokens::textFaint());
    painter.restore();
}

void paintNewCollectionTile(QPainter& painter, const QRectF& rect, bool hovered) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scaleAbout(painter, rect, hovered ? 1.01 : 1.0);
    KitPainter::fillRoundedRect(painter, rect, 14, Tokens::fieldFill());
    QPen dashed(Tokens::borderHairline(), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({5, 4});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(KitPainter::roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 14));
    const QPointF centre = rect.center();
    KitIcons::paintNamed(painter, QRectF(centre.x() - 10, centre.y() - 22, 20, 20), u"Icons/plus",
                         Tokens::textFaint());
    painter.setFont(Tokens::font(13, QFont::Medium));
    painter.setPen(Tokens::textFaint());
    painter.drawText(QRectF(rect.left(), centre.y() + 4, rect.width(), 18), Qt::AlignHCenter,
                     QStringLiteral("New collection"));
    painter.restore();
}

QRectF cardEditButton(const QSizeF& card) {
    return QRectF(card.width() / 2 - 5 - 72, card.height() / 2 - 15, 72, 30);
}

QRectF cardCopyButton(const QSizeF& card) {
    return QRectF(card.width() / 2 + 5, card.height() / 2 - 15, 78, 30);
}

namespace {

QRectF starRect(const QSizeF& card) {
    return QRectF(card.width() - 10 - 18, 10, 18, 18);
}

void paintPill(QPainter& painter, const QRectF& box, const QColor& fill, const QString& icon,
               const QString& label) {
    KitPainter::fillRoundedRect(painter, box, 8, fill);
    const QFont font = Tokens::font(12, QFont::DemiBold);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(label);
    const qreal x = box.center().x() - (14 + 6 + textWidth) / 2;
    KitIcons::paintNamed(painter, QRectF(x, box.center().y() - 7, 14, 14), icon, Tokens::white(),
                         QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Tokens::white());
    painter.drawText(QRectF(x + 20, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter,
                     label);
}

} // namespace

void paintTemplateCard(QPainter& painter, const QRectF& rect, const TemplateCardLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool overlay = (look.overlay || look.copied) && !look.selectionMode;
    qreal scale = 1.0;
    if (!look.selectionMode) {
        scale = look.overlay ? 1.02 : (look.hovered ? 1.01 : 1.0);
    }
    scaleAbout(painter, rect, scale);
    QColor border = Tokens::borderHairline();
    qreal width = 1;
    if (look.selectionMode && look.selected) {
        border = Tokens::accent();
        width = 2;
    } else if (look.copied) {
        border = Tokens::success();
        width = 2;
    }
    paintCardFrame(painter, rect, 12, border, width);
    const QRectF content = rect.adjusted(14, 14, -16, -14);
    drawElided(painter, QRectF(content.left(), content.top(), content.width() - 24, 18),
               Tokens::font(13, QFont::DemiBold, -0.15), Tokens::textPrimary(), look.title);
    // The preview takes what the fixed height leaves and is cut off at the bottom.
    const QRectF preview(content.left(), content.top() + 26, content.width(),
                         content.height() - 26 - 8 - 4 - 14);
    painter.save();
    painter.setClipRect(preview);
    painter.setFont(Tokens::font(12));
    painter.setPen(previewText());
    painter.drawText(preview, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, look.body.left(600));
    painter.restore();
    drawElided(painter, QRectF(content.left(), content.bottom() - 14, content.width(), 14),
               Tokens::font(11), Tokens::iconMuted(), look.usage,
               Qt::AlignRight | Qt::AlignVCenter);

    const QSizeF size = rect.size();
    if (look.selectionMode) {
        paintCheckbox(painter, QRectF(rect.right() - 26, rect.top() + 10, 16, 16), look.selected);
    } else if (look.pinned || (look.hovered && !overlay)) {
        const QRectF star = starRect(size).translated(rect.topLeft());
        if (look.pinned) {
            KitIcons::paintNamed(painter, star, u"Icons/star-filled", Tokens::amber());
        } else {
            KitIcons::paintNamed(painter, star, u"star", Tokens::iconMuted());
        }
    }
    if (overlay) {
        KitPainter::fillRoundedRect(painter, rect, 12, Tokens::withOpacity(Tokens::white(), 0.82));
        if (look.copied) {
            KitPainter::fillRoundedRect(painter, rect, 12,
                                        Tokens::withOpacity(Tokens::success(), 0.2));
            const QRectF pill(rect.center().x() - 48, rect.center().y() - 15, 96, 30);
            paintPill(painter, pill, Tokens::success(), QStringLiteral("checkmark"),
                      QStringLiteral("Copied"));
        } else {
            const QRectF edit = cardEditButton(size).translated(rect.topLeft());
            const QRectF copy = cardCopyButton(size).translated(rect.topLeft());
            paintPill(painter, edit, Tokens::darkFill(), QStringLiteral("pencil"),
                      QStringLiteral("Edit"));
            paintPill(painter, copy, Tokens::darkFill(), QStringLiteral("doc.on.doc"),
                      QStringLiteral("Copy"));
            using Button = TemplateCardLook::KeyboardButton;
            if (look.keyboardButton != Button::none) {
                // Around the pill, clear of its dark fill.
                const QRectF pill = look.keyboardButton == Button::edit ? edit : copy;
                KitPainter::paintFocusRing(painter, pill.adjusted(-3, -3, 3, 3), 11);
            }
        }
    }
    painter.restore();
}

CardPart cardPartAt(const QSizeF& card, const QPointF& inCard, const TemplateCardLook& look) {
    const bool overlay = (look.overlay || look.copied) && !look.selectionMode;
    if (overlay && !look.copied) {
        if (cardEditButton(card).contains(inCard)) {
            return CardPart::edit;
        }
        if (cardCopyButton(card).contains(inCard)) {
            return CardPart::copy;
        }
    }
    const bool starVisible = !look.selectionMode && (look.pinned || (look.hovered && !overlay));
    if (starVisible && starRect(card).adjusted(-10, -10, 10, 10).contains(inCard)) {
        return CardPart::star;
    }
    return CardPart::card;
}

} // namespace LibraryPainters

LibraryDelegate::LibraryDelegate(int itemHeight, Paint paint, QObject* parent)
    : QAbstractItemDelegate(parent), m_itemHeight(itemHeight), m_paint(std::move(paint)) {}

void LibraryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    auto* view = qobject_cast<const LibraryGridView*>(parent());
    const QSize size = view ? view->cardSize() : option.rect.size();
    const QRectF card(option.rect.left() + LibraryGridView::spacing / 2, option.rect.top(),
                      size.width(), size.height());
    m_paint(*painter, card, index.row());
}

QSize LibraryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* view = qobject_cast<const LibraryGridView*>(parent());
    return view ? view->cardSize() : QSize(LibraryGridView::minimumColumnWidth, m_itemHeight);
}

} // namespace penwick
