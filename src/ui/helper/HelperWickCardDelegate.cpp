#include "ui/helper/HelperWickCardDelegate.h"

#include "helper/HelperWickSearchController.h"
#include "kit/KitGlyphs.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperWickStripModel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextLayout>

namespace penwick {

namespace {

QColor hex(const char* text) {
    return colorFromHex(QString::fromLatin1(text));
}

void paintShadowedCard(QPainter& p, const QRectF& card, qreal radius, const QColor& background,
                       const QColor& shadow, qreal shadowRadius, qreal dy) {
    // A soft shadow as a few widening translucent outlines.
    const int steps = 4;
    for (int i = steps; i >= 1; --i) {
        QColor c = shadow;
        c.setAlphaF(shadow.alphaF() / steps);
        const qreal grow = shadowRadius * i / steps / 2;
        QPainterPath path;
        path.addRoundedRect(card.adjusted(-grow, -grow + dy, grow, grow + dy), radius + grow,
                            radius + grow);
        p.fillPath(path, c);
    }
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    p.fillPath(path, background);
}

// A card's border, stroked inside the card so that a wider one does not grow it.
void paintCardBorder(QPainter& p, const QRectF& card, qreal radius, const QColor& color,
                     qreal width) {
    const qreal inset = width / 2;
    QPainterPath outline;
    outline.addRoundedRect(card.adjusted(inset, inset, -inset, -inset), radius - inset,
                           radius - inset);
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

// A template card's face: shadow, fill and border. The settled looks are drawn once into a
// cached image; a face between two looks (while the copied look comes or goes) is drawn afresh.
void paintCardFace(QPainter& p, const QRectF& card, const QColor& background, const QColor& border,
                   qreal borderWidth, const QColor& shadow, qreal shadowRadius, bool settled) {
    auto draw = [&](QPainter& q, const QRectF& at) {
        paintShadowedCard(q, at, 10, background, shadow, shadowRadius, 3);
        paintCardBorder(q, at, 10, border, borderWidth);
    };
    if (!settled)
        return draw(p, card);
    const QString key = QStringLiteral("helper-wick-card:%1x%2:%3:%4:%5:%6:%7:%8")
                            .arg(card.width())
                            .arg(card.height())
                            .arg(background.rgba())
                            .arg(border.rgba())
                            .arg(borderWidth)
                            .arg(shadow.rgba())
                            .arg(shadowRadius)
                            .arg(p.device() ? p.device()->devicePixelRatioF() : 1.0);
    constexpr int margin = 12;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QPixmap face;
    if (!QPixmapCache::find(key, &face)) {
        face = QPixmap((card.size() + QSizeF(2 * margin, 2 * margin)).toSize() * ratio);
        face.setDevicePixelRatio(ratio);
        face.fill(Qt::transparent);
        QPainter q(&face);
        q.setRenderHint(QPainter::Antialiasing);
        draw(q, QRectF(QPointF(margin, margin), card.size()));
        q.end();
        QPixmapCache::insert(key, face);
    }
    p.drawPixmap(card.topLeft() - QPointF(margin, margin), face);
}

QColor blend(const QColor& from, const QColor& to, double amount) {
    auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

QString elideLines(const QFont& font, const QString& text, int width, int lines) {
    // Word wrap laid out once, the last line cut with an ellipsis.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList out;
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (out.size() == lines - 1) {
            out << QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(),
                                                 Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out.join(QLatin1Char('\n'));
}

} // namespace

HelperWickCardDelegate::HelperWickCardDelegate(HelperWickSearchController& controller,
                                               HelperWickSection section,
                                               HelperWickStripModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_controller(controller), m_section(section), m_model(model) {}

QSize HelperWickCardDelegate::sizeHint(const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    return m_model.isBackCard(index.row()) ? kHelperWickBackCardSize : kHelperWickCardSize;
}

void HelperWickCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto row = std::size_t(index.row());
    if (m_model.isBackCard(index.row()))
        paintBackCard(p, card);
    else if (const auto item = m_model.templateAt(index.row()))
        paintTemplate(p, card, *item, index.row());
    else if (row < m_model.categories.size())
        paintCategory(p, card, *m_model.categories.at(row), index.row());
    p.restore();
}

void HelperWickCardDelegate::paintTemplate(QPainter& p, const QRectF& card, const Template& item,
                                           int row) const {
    const bool selected = m_controller.isCardSelected(m_section, row);
    // The copied look comes and goes over 0.2 s: every colour and width is blended from the
    // plain or selected look towards the copied one.
    const double copiedness = m_controller.copiedLook(m_section, row);
    const bool copied = copiedness >= 0.5;
    const QColor green = hex("1B7A34");
    QColor background = Qt::white;
    QColor border = selected ? hex("007AFF") : hex("DDDDE1");
    qreal borderWidth = selected ? 2 : 1;
    QColor shadow = selected ? QColor(0, 122, 255, 32) : QColor(0, 0, 0, 18);
    qreal shadowRadius = selected ? 6 : 12;
    if (copiedness > 0) {
        background = blend(background, hex("EFFBF2"), copiedness);
        border = blend(border, hex("34C759"), copiedness);
        borderWidth += (2.5 - borderWidth) * copiedness;
        shadow = blend(shadow, QColor(52, 199, 89, 64), copiedness);
        shadowRadius += (8 - shadowRadius) * copiedness;
    }
    paintCardFace(p, card, background, border, borderWidth, shadow, shadowRadius,
                  copiedness == 0.0 || copiedness == 1.0);

    // Header: collection dot and title.
    const auto category = item.category();
    const QColor dot = category ? colorFromHex(category->colorHex()) : hex("8C8C8C");
    const QRectF header(card.left() + 12, card.top() + 8, card.width() - 24, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QRectF(header.left(), header.center().y() - 4, 8, 8));
    QFont title = p.font();
    title.setPixelSize(12);
    title.setWeight(QFont::DemiBold);
    p.setFont(title);
    p.setPen(blend(hex("1A1A1A"), green, copiedness));
    const QRectF titleRect = header.adjusted(16, 0, 0, 0);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(item.title(), Qt::ElideRight, int(titleRect.width())));

    // Preview: up to three lines of the body.
    QFont preview = p.font();
    preview.setPixelSize(11);
    preview.setWeight(QFont::Normal);
    p.setFont(preview);
    p.setPen(blend(hex("8C8C8C"), green, copiedness));
    const QRectF body(card.left() + 12, header.bottom() + 6, card.width() - 24, 44);
    // Three lines of a 188-wide card hold far fewer characters than this; wrapping only the
    // start keeps the paint short for long bodies.
    QString text = item.body().left(400).simplified().left(240);
    if (text.isEmpty())
        text = QStringLiteral(" ");
    p.drawText(body, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               elideLines(p.font(), text, int(body.width()), 3));

    // Footer: uses, or the copied mark.
    QFont footer = p.font();
    footer.setPixelSize(9);
    footer.setWeight(copied ? QFont::DemiBold : QFont::Medium);
    p.setFont(footer);
    const QRectF foot(card.left() + 12, card.bottom() - 8 - 11, card.width() - 24, 11);
    if (copied) {
        const QColor ok = hex("34C759");
        p.setOpacity(copiedness);
        KitGlyphs::paint(p, QRectF(foot.left(), foot.top() + 1, 9, 9),
                         QStringLiteral("Icons/check-circle"), ok);
        p.setPen(ok);
        p.drawText(foot.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Copied"));
        p.setOpacity(1);
    } else {
        p.setOpacity(0.7 * (1 - copiedness));
        const QColor grey = hex("6D6D6D");
        KitGlyphs::paint(p, QRectF(foot.left(), foot.top() + 1, 9, 9),
                         QStringLiteral("Icons/repeat"), grey);
        p.setPen(grey);
        p.drawText(foot.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(item.usageCount()) + QStringLiteral(" uses"));
        p.setOpacity(1);
    }
}

void HelperWickCardDelegate::paintCategory(QPainter& p, const QRectF& card,
                                           const TemplateCategory& category, int row) const {
    const bool selected = m_controller.isCardSelected(HelperWickSection::categories, row);
    const QColor header = colorFromHex(category.headerColorHex());
    QColor tint = header;
    tint.setAlphaF(0.03);
    paintShadowedCard(p, card, 12, Qt::white,
                      selected ? QColor(0, 122, 255, 32) : QColor(0, 0, 0, 16), selected ? 6 : 12,
                      2);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    p.save();
    p.setClipPath(shape);
    p.fillRect(card, tint);
    p.fillRect(QRectF(card.left(), card.top(), card.width(), 4), header);
    p.restore();
    paintCardBorder(p, card, 12, selected ? hex("007AFF") : hex("E2E4E8"), selected ? 2 : 1);
    if (selected) {
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(card.left(), card.top(), card.width(), 2), header);
        p.restore();
    }

    const QRectF text = card.adjusted(12, 4 + 10, -12, -12);
    QFont name = p.font();
    name.setPixelSize(13);
    name.setWeight(QFont::DemiBold);
    p.setFont(name);
    p.setPen(hex("1E293B"));
    const QRectF nameRect(text.left(), text.top(), text.width(), 17);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(category.name(), Qt::ElideRight, int(nameRect.width())));
    QFont count = p.font();
    count.setPixelSize(11);
    count.setWeight(QFont::Normal);
    p.setFont(count);
    p.setPen(hex("94A3B8"));
    p.drawText(QRectF(text.left(), nameRect.bottom(), text.width(), 15),
               Qt::AlignLeft | Qt::AlignVCenter,
               HelperWickSearchController::templateCountText(
                   qsizetype(category.sortedTemplates().size())));
    const QColor icon = hex("CBD5E1");
    KitGlyphs::paint(p, QRectF(text.left(), text.bottom() - 14, 14, 14),
                     QStringLiteral("Icons/folder-open"), icon);
    KitGlyphs::paint(p, QRectF(text.right() - 14, text.bottom() - 14, 14, 14),
                     QStringLiteral("Icons/chevron-right"), icon);
}

void HelperWickCardDelegate::paintBackCard(QPainter& p, const QRectF& card) const {
    const bool selected = m_controller.isCardSelected(HelperWickSection::categoryDetail, 0);
    if (selected)
        paintShadowedCard(p, card, 10, hex("F2F3F5"), QColor(0, 122, 255, 32), 6, 1);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    p.fillPath(shape, hex("F2F3F5"));
    paintCardBorder(p, card, 10, selected ? hex("007AFF") : hex("CBD5E1"), selected ? 2 : 1);
    const QPointF centre = card.center();
    KitGlyphs::paint(p, QRectF(centre.x() - 8, centre.y() - 8, 16, 16),
                     QStringLiteral("Icons/arrow-left"), hex("B0B0B8"));
}

} // namespace penwick
