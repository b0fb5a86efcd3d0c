#include "ui/helper/HelperWickSearchView.h"
#include "ui/helper/AISetupCard.h"

#include "helper/HelperWickViewModel.h"
#include "kit/KeyboardFocus.h"
#include "kit/KitIcons.h"
#include "kit/PWSearchField.h"
#include "kit/PWSectionLabel.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperWickCardAccessible.h"

#include "ai/AIService.h"
#include "settings/Preferences.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace penwick {

namespace {

constexpr int kViewWidth = 680;
constexpr QSize kCardSize(188, 100);
constexpr QSize kBackCardSize(31, 100);
constexpr int kCardSpacing = 10;
const QString kIdPrefix = QStringLiteral("com.vantu.penwick.helper-wick.");

QColor hex(const char* text) {
    return colorFromHex(QString::fromLatin1(text));
}

// The panel's small line glyphs: the kit's drawing when it has one, else our own strokes on the
// same 24-unit grid (arrows, return, repeat, open folder, chevron).
void paintGlyph(QPainter& p, const QRectF& frame, const QString& name, const QColor& color) {
    if (!KitIcons::assetResource(name).isEmpty()) {
        KitIcons::paintNamed(p, frame, name, color);
        return;
    }
    const QString glyph = name.mid(6);
    p.save();
    p.translate(frame.topLeft());
    p.scale(frame.width() / 24.0, frame.height() / 24.0);
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    auto arrow = [&](qreal angle) {
        p.translate(12, 12);
        p.rotate(angle);
        path.moveTo(0, 7);
        path.lineTo(0, -7);
        path.moveTo(-6, -1);
        path.lineTo(0, -7);
        path.lineTo(6, -1);
    };
    if (glyph == QLatin1String("arrow-up")) {
        arrow(0);
    } else if (glyph == QLatin1String("arrow-right")) {
        arrow(90);
    } else if (glyph == QLatin1String("arrow-down")) {
        arrow(180);
    } else if (glyph == QLatin1String("arrow-left")) {
        arrow(270);
    } else if (glyph == QLatin1String("corner-down-left")) {
        path.moveTo(20, 4);
        path.lineTo(20, 11);
        path.quadTo(20, 15, 16, 15);
        path.lineTo(4, 15);
        path.moveTo(9, 10);
        path.lineTo(4, 15);
        path.lineTo(9, 20);
    } else if (glyph == QLatin1String("repeat")) {
        path.moveTo(17, 2);
        path.lineTo(21, 6);
        path.lineTo(17, 10);
        path.moveTo(3, 11);
        path.lineTo(3, 9);
        path.quadTo(3, 6, 6, 6);
        path.lineTo(21, 6);
        path.moveTo(7, 22);
        path.lineTo(3, 18);
        path.lineTo(7, 14);
        path.moveTo(21, 13);
        path.lineTo(21, 15);
        path.quadTo(21, 18, 18, 18);
        path.lineTo(3, 18);
    } else if (glyph == QLatin1String("folder-open")) {
        path.moveTo(3, 19);
        path.lineTo(3, 5);
        path.lineTo(9, 5);
        path.lineTo(11, 7);
        path.lineTo(18, 7);
        path.lineTo(18, 10);
        path.moveTo(3, 19);
        path.lineTo(7, 11);
        path.lineTo(22, 11);
        path.lineTo(18, 19);
        path.closeSubpath();
    } else if (glyph == QLatin1String("check-circle")) {
        // Filled: a disc with the check cut out in white.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(1, 1, 22, 22));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        path.moveTo(7, 12.5);
        path.lineTo(10.5, 16);
        path.lineTo(17, 9);
    } else if (glyph == QLatin1String("chevron-right")) {
        path.moveTo(9, 6);
        path.lineTo(15, 12);
        path.lineTo(9, 18);
    }
    p.drawPath(path);
    p.restore();
}

// What a screen reader reads of a template after its title: the start of its text, cut at a
// word near 100 characters.
QString spokenPreview(const Template& item) {
    constexpr qsizetype kLength = 100;
    QString text = item.body().left(400).simplified();
    if (text.size() <= kLength)
        return text;
    qsizetype cut = text.lastIndexOf(QLatin1Char(' '), kLength);
    if (cut < kLength / 2)
        cut = kLength;
    return text.left(cut) + QStringLiteral("…");
}

// The strip's items: templates or collections, copied once per change of the list. The open
// collection's strip starts with its back card, so there a row is the selection's position.
class StripModel final : public QAbstractListModel {
public:
    TemplateList templates;
    TemplateCategoryList categories;
    bool holdsCategories = false;
    bool backCard = false;

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid())
            return 0;
        return int(holdsCategories ? categories.size() : templates.size()) + (backCard ? 1 : 0);
    }
    bool isBackCard(int row) const { return backCard && row == 0; }
    // The template or collection drawn at `row`; `back` for the back card.
    const void* itemAt(int row, const void* back) const {
        if (row < 0 || row >= rowCount())
            return nullptr;
        if (isBackCard(row))
            return back;
        if (holdsCategories)
            return categories.at(std::size_t(row)).get();
        return templateAt(row).get();
    }
    // The template drawn at `row`; null for the back card and the collections.
    std::shared_ptr<Template> templateAt(int row) const {
        const int at = row - (backCard ? 1 : 0);
        if (holdsCategories || at < 0 || at >= int(templates.size()))
            return nullptr;
        return templates.at(std::size_t(at));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const auto row = std::size_t(index.row());
        if (isBackCard(index.row())) {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return QStringLiteral("Back to Collections");
            if (role == Qt::AccessibleDescriptionRole)
                return QStringLiteral("Double-tap to go back");
            if (role == Qt::UserRole)
                return kIdPrefix + QStringLiteral("category-detail.back");
            if (role == Qt::SizeHintRole)
                return kBackCardSize;
            return {};
        }
        if (role == Qt::DisplayRole) {
            if (!holdsCategories)
                return templateAt(index.row())->title();
            return categories.at(row)->name();
        }
        if (role == Qt::AccessibleTextRole) {
            if (!holdsCategories)
                return templateAt(index.row())->title();
            return categories.at(row)->name() + QStringLiteral(", ") +
                   HelperWickSearchController::templateCountText(
                       qsizetype(categories.at(row)->sortedTemplates().size()));
        }
        if (role == Qt::AccessibleDescriptionRole) {
            if (!holdsCategories)
                return spokenPreview(*templateAt(index.row()));
            return QStringLiteral("Double-tap to open collection");
        }
        if (role == Qt::UserRole) {
            return (holdsCategories ? kIdPrefix + QStringLiteral("collection-card.")
                                    : kIdPrefix + QStringLiteral("template-card.")) +
                   data(index, Qt::DisplayRole).toString();
        }
        if (role == Qt::SizeHintRole)
            return kCardSize;
        return {};
    }
    void reset(TemplateList t, TemplateCategoryList c, bool categoryList, bool withBackCard) {
        beginResetModel();
        templates = std::move(t);
        categories = std::move(c);
        holdsCategories = categoryList;
        backCard = withBackCard;
        endResetModel();
    }
};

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

// A widget's whole area as a white rounded box in a light grey frame `frame` wide.
void paintWhiteBox(QWidget& widget, qreal frame) {
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = frame / 2;
    QPainterPath box;
    box.addRoundedRect(QRectF(widget.rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
    p.fillPath(box, Qt::white);
    p.setPen(QPen(hex("E5E5EA"), frame));
    p.drawPath(box);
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

class CardDelegate final : public QStyledItemDelegate {
public:
    CardDelegate(HelperWickSearchController& controller, HelperWickSection section,
                 StripModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_controller(controller), m_section(section),
          m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return m_model.isBackCard(index.row()) ? kBackCardSize : kCardSize;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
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

private:
    void paintTemplate(QPainter& p, const QRectF& card, const Template& item, int row) const {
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
        p.drawText(
            titleRect, Qt::AlignLeft | Qt::AlignVCenter,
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
            paintGlyph(p, QRectF(foot.left(), foot.top() + 1, 9, 9),
                       QStringLiteral("Icons/check-circle"), ok);
            p.setPen(ok);
            p.drawText(foot.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Copied"));
            p.setOpacity(1);
        } else {
            p.setOpacity(0.7 * (1 - copiedness));
            const QColor grey = hex("6D6D6D");
            paintGlyph(p, QRectF(foot.left(), foot.top() + 1, 9, 9), QStringLiteral("Icons/repeat"),
                       grey);
            p.setPen(grey);
            p.drawText(foot.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(item.usageCount()) + QStringLiteral(" uses"));
            p.setOpacity(1);
        }
    }

    void paintCategory(QPainter& p, const QRectF& card, const TemplateCategory& category,
                       int row) const {
        const bool selected = m_controller.isCardSelected(HelperWickSection::categories, row);
        const QColor header = colorFromHex(category.headerColorHex());
        QColor tint = header;
        tint.setAlphaF(0.03);
        paintShadowedCard(p, card, 12, Qt::white,
                          selected ? QColor(0, 122, 255, 32) : QColor(0, 0, 0, 16),
                          selected ? 6 : 12, 2);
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
        p.drawText(
            nameRect, Qt::AlignLeft | Qt::AlignVCenter,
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
        paintGlyph(p, QRectF(text.left(), text.bottom() - 14, 14, 14),
                   QStringLiteral("Icons/folder-open"), icon);
        paintGlyph(p, QRectF(text.right() - 14, text.bottom() - 14, 14, 14),
                   QStringLiteral("Icons/chevron-right"), icon);
    }

    void paintBackCard(QPainter& p, const QRectF& card) const {
        const bool selected = m_controller.isCardSelected(HelperWickSection::categoryDetail, 0);
        if (selected)
            paintShadowedCard(p, card, 10, hex("F2F3F5"), QColor(0, 122, 255, 32), 6, 1);
        QPainterPath shape;
        shape.addRoundedRect(card, 10, 10);
        p.fillPath(shape, hex("F2F3F5"));
        paintCardBorder(p, card, 10, selected ? hex("007AFF") : hex("CBD5E1"), selected ? 2 : 1);
        const QPointF centre = card.center();
        paintGlyph(p, QRectF(centre.x() - 8, centre.y() - 8, 16, 16),
                   QStringLiteral("Icons/arrow-left"), hex("B0B0B8"));
    }

    static QColor blend(const QColor& from, const QColor& to, double amount) {
        auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
        return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                                mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
    }

    static QString elideLines(const QFont& font, const QString& text, int width, int lines) {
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

    HelperWickSearchController& m_controller;
    HelperWickSection m_section;
    StripModel& m_model;
};

QString sectionTitle(HelperWickSection section) {
    switch (section) {
    case HelperWickSection::pinned:
        return QStringLiteral("Pinned");
    case HelperWickSection::recents:
        return QStringLiteral("Recents");
    case HelperWickSection::searchResults:
        return QStringLiteral("Results");
    case HelperWickSection::categories:
        return QStringLiteral("Collections");
    default:
        return {};
    }
}

QString sectionIcon(HelperWickSection section) {
    switch (section) {
    case HelperWickSection::pinned:
        return QStringLiteral("Icons/pin");
    case HelperWickSection::recents:
        return QStringLiteral("Icons/clock");
    case HelperWickSection::searchResults:
        return QStringLiteral("Icons/search");
    case HelperWickSection::categories:
        return QStringLiteral("Icons/layout-grid");
    default:
        return {};
    }
}

QString sectionIdentifier(HelperWickSection section) {
    switch (section) {
    case HelperWickSection::pinned:
        return kIdPrefix + QStringLiteral("pinned");
    case HelperWickSection::recents:
        return kIdPrefix + QStringLiteral("recents");
    case HelperWickSection::searchResults:
        return kIdPrefix + QStringLiteral("search-results");
    case HelperWickSection::categories:
        return kIdPrefix + QStringLiteral("collections");
    default:
        return kIdPrefix + QStringLiteral("category-detail");
    }
}

// The footer bar: hints painted left to right, centred.
class FooterBar final : public QWidget {
public:
    explicit FooterBar(QWidget* parent) : QWidget(parent) {
        setObjectName(kIdPrefix + QStringLiteral("footer"));
        setFixedHeight(25);
    }
    void setItems(std::vector<HelperWickFooterItem> items) {
        m_items = std::move(items);
        QStringList texts;
        for (const auto& item : m_items)
            texts << (item.key.isEmpty() ? item.word : item.key + QLatin1Char(' ') + item.word);
        setAccessibleName(texts.join(QStringLiteral(", ")));
        update();
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& item : m_items)
            out << (item.key.isEmpty() ? item.word : item.key + QLatin1Char(' ') + item.word);
        return out;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor grey = hex("8C8C8C");
        QFont key = font();
        key.setPixelSize(10);
        key.setWeight(QFont::DemiBold);
        QFont word = key;
        word.setWeight(QFont::Medium);
        const QFontMetrics keyMetrics(key), wordMetrics(word);
        auto widthOf = [&](const HelperWickFooterItem& item) {
            int w = wordMetrics.horizontalAdvance(item.word);
            if (item.kind == HelperWickFooterItem::Kind::key)
                w += keyMetrics.horizontalAdvance(item.key) + 4;
            if (item.kind == HelperWickFooterItem::Kind::images)
                w += int(item.images.size()) * (11 + 4);
            return w;
        };
        int total = 0;
        for (const auto& item : m_items)
            total += widthOf(item);
        total += 14 * std::max(0, int(m_items.size()) - 1);
        qreal x = (width() - total) / 2.0;
        const qreal mid = height() / 2.0;
        p.setPen(grey);
        for (const auto& item : m_items) {
            if (item.kind == HelperWickFooterItem::Kind::key) {
                p.setFont(key);
                const int w = keyMetrics.horizontalAdvance(item.key);
                p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter, item.key);
                x += w + 4;
            } else if (item.kind == HelperWickFooterItem::Kind::images) {
                for (const QString& image : item.images) {
                    paintGlyph(p, QRectF(x, mid - 5.5, 11, 11), QStringLiteral("Icons/") + image,
                               grey);
                    x += 11 + 4;
                }
            }
            p.setFont(word);
            const int w = wordMetrics.horizontalAdvance(item.word);
            p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter, item.word);
            x += w + 14;
        }
    }

private:
    std::vector<HelperWickFooterItem> m_items;
};

// The product logo at the head of the header row: the application's icon at 22 px with corners
// rounded by 5, or a plain amber tile when the icon is not built in. Not announced.
class HeaderLogo final : public QWidget {
public:
    explicit HeaderLogo(QWidget* parent) : QWidget(parent) {
        setObjectName(kIdPrefix + QStringLiteral("logo"));
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        p.setClipPath(shape);
        static const QString icon = QStringLiteral(":/icons/penwick.svg");
        if (QFile::exists(icon)) {
            QIcon(icon).paint(&p, rect());
            return;
        }
        p.fillPath(shape, hex("FF9F0A"));
        QFont letter = font();
        letter.setPixelSize(14);
        letter.setWeight(QFont::Bold);
        p.setFont(letter);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("P"));
    }
};

// One tab of the search scope: its title on a dark pill when selected. Only the view model's
// scope selects a tab; a click asks for the scope and leaves the checked state to the refresh.
class ScopeTab final : public QAbstractButton {
public:
    ScopeTab(HelperWickSearchScope scope, const QString& title, QWidget* parent)
        : QAbstractButton(parent), m_scope(scope) {
        setObjectName(kIdPrefix + QStringLiteral("search.scope.") + rawValue(scope));
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        // Reached by Tab from the search field; Space or Return chooses it.
        setFocusPolicy(Qt::TabFocus);
        KeyboardFocus::setFocusRingRadius(*this, 8);
        setCursor(Qt::PointingHandCursor);
    }
    HelperWickSearchScope scope() const { return m_scope; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(labelFont(true));
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 10};
    }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QPainterPath pill;
            pill.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(pill, hex("38393D"));
        }
        p.setFont(labelFont(isChecked()));
        p.setPen(isChecked() ? QColor(Qt::white) : hex("6B6F76"));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont labelFont(bool selected) const {
        QFont label = font();
        label.setPixelSize(11);
        label.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        return label;
    }

    HelperWickSearchScope m_scope;
};

// The three scope tabs in a white rounded box; the checked tab is always the view model's
// scope. A click sets the scope (the view model refreshes the search even for the same scope).
class ScopeTabs final : public QWidget {
public:
    ScopeTabs(HelperWickViewModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
        setObjectName(kIdPrefix + QStringLiteral("search.scope"));
        setAccessibleName(QStringLiteral("Search scope"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(3, 3, 3, 3);
        row->setSpacing(2);
        for (const auto& [scope, title] :
             {std::pair{HelperWickSearchScope::name, QStringLiteral("Name")},
              std::pair{HelperWickSearchScope::content, QStringLiteral("Contents")},
              std::pair{HelperWickSearchScope::all, QStringLiteral("All")}}) {
            auto* tab = new ScopeTab(scope, title, this);
            row->addWidget(tab);
            m_tabs << tab;
            connect(tab, &QAbstractButton::clicked, this, [this, tab] {
                m_model.setSearchScope(tab->scope());
                refresh();
            });
        }
        refresh();
    }
    void refresh() {
        for (ScopeTab* tab : m_tabs)
            tab->setChecked(tab->scope() == m_model.searchScope());
    }

protected:
    void paintEvent(QPaintEvent*) override { paintWhiteBox(*this, 1); }

private:
    HelperWickViewModel& m_model;
    QList<ScopeTab*> m_tabs;
};

// The open collection's header: its name after a grid glyph, the whole width a button back to
// the collections.
class CollectionHeader final : public QAbstractButton {
public:
    CollectionHeader(const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(kIdPrefix + QStringLiteral("category-detail.header"));
        setText(name);
        setAccessibleName(name + QStringLiteral(", Collection"));
        setAccessibleDescription(QStringLiteral("Double-tap to go back to Collections"));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(6 + 16 + 4);
    }
    QSize sizeHint() const override { return {kViewWidth, 26}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF line(16, 6, width() - 32, 16);
        paintGlyph(p, QRectF(line.left(), line.center().y() - 6, 12, 12),
                   QStringLiteral("Icons/layout-grid"), hex("F59E0B"));
        QFont name = font();
        name.setPixelSize(12);
        name.setWeight(QFont::DemiBold);
        name.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        p.setFont(name);
        p.setPen(hex("1A1A1A"));
        const QRectF text = line.adjusted(12 + 6, 0, 0, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(this->text(), Qt::ElideRight, int(text.width())));
    }
};

} // namespace

// --- The strip.

namespace {
constexpr auto kScrollToSelection = std::chrono::milliseconds(150);
} // namespace

HelperWickCardStrip::HelperWickCardStrip(HelperWickSearchController& controller,
                                         HelperWickSection section, QWidget* parent)
    : QListView(parent), m_controller(controller), m_section(section) {
    setObjectName(sectionIdentifier(section) + QStringLiteral(".strip"));
    setAccessibleName(sectionTitle(section));
    installHelperWickCardAccessibility();
    auto* model = new StripModel;
    model->setParent(this);
    setModel(model);
    setItemDelegate(new CardDelegate(controller, section, *model, this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setSpacing(kCardSpacing / 2);
    setUniformItemSizes(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setViewportMargins(16 - kCardSpacing / 2, 6 - kCardSpacing / 2, 16, 0);
    setFixedHeight(kCardSize.height() + 2 * 6 + 4);
    viewport()->setAutoFillBackground(false);
    // Transparent through the palette: a style sheet per strip would cost every rebuild a style.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    forgetEarlyCardStripAccessible(this);
}

void HelperWickCardStrip::setTemplates(TemplateList templates) {
    resetScroll();
    static_cast<StripModel*>(model())->reset(std::move(templates), {}, false, false);
    listRefilled();
}

void HelperWickCardStrip::setCategories(std::vector<std::shared_ptr<TemplateCategory>> categories) {
    resetScroll();
    static_cast<StripModel*>(model())->reset({}, std::move(categories), true, false);
    listRefilled();
}

void HelperWickCardStrip::setCollectionTemplates(TemplateList templates) {
    // The narrow back card makes the items differ in width.
    setUniformItemSizes(false);
    resetScroll();
    static_cast<StripModel*>(model())->reset(std::move(templates), {}, false, true);
    listRefilled();
}

void HelperWickCardStrip::listRefilled() {
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

int HelperWickCardStrip::count() const {
    return model()->rowCount();
}

QString HelperWickCardStrip::cardTitle(int row) const {
    return model()->index(row, 0).data().toString();
}

void HelperWickCardStrip::followSelection() {
    viewport()->update();
    HelperWickViewModel& vm = m_controller.viewModel();
    if (vm.isMouseNavigating() || vm.activeSection() != m_section)
        return;
    const int row = vm.selectedIndex();
    if (row < 0 || row >= count())
        return;
    // Centre the card, eased over 0.15 s from wherever the strip is now.
    QScrollBar* bar = horizontalScrollBar();
    const QRect card = visualRect(model()->index(row, 0));
    const int target = std::clamp(bar->value() + card.center().x() - viewport()->width() / 2,
                                  bar->minimum(), bar->maximum());
    if (!m_scroll || !m_scroll->isRunning()) {
        if (target == bar->value())
            return;
        m_scroll.emplace(m_controller.scheduler(), bar->value());
    } else if (m_scroll->target() == target) {
        return;
    }
    m_scroll->start(target, kScrollToSelection, QEasingCurve::InOutQuad,
                    [bar = QPointer<QScrollBar>(bar)](double value) {
                        if (bar)
                            bar->setValue(qRound(value));
                    });
}

// New items start at the strip's beginning; a scroll still running was for the old ones.
void HelperWickCardStrip::resetScroll() {
    if (m_scroll)
        m_scroll->stop();
}

QString HelperWickCardStrip::cardAccessibleName(int row) const {
    return model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
}

QString HelperWickCardStrip::cardAccessibleDescription(int row) const {
    return model()->index(row, 0).data(Qt::AccessibleDescriptionRole).toString();
}

bool HelperWickCardStrip::isCardSelected(int row) const {
    return row >= 0 && row < count() && m_controller.isCardSelected(m_section, row);
}

QRect HelperWickCardStrip::cardRect(int row) const {
    if (row < 0 || row >= count())
        return {};
    const QRect inViewport = visualRect(model()->index(row, 0)) & viewport()->rect();
    if (inViewport.isEmpty())
        return {};
    return inViewport.translated(viewport()->pos());
}

const void* HelperWickCardStrip::cardItem(int row) const {
    return static_cast<const StripModel*>(model())->itemAt(row, this);
}

int HelperWickCardStrip::rowOfCard(const void* item) const {
    if (!item)
        return -1;
    for (int row = 0; row < count(); ++row)
        if (cardItem(row) == item)
            return row;
    return -1;
}

void HelperWickCardStrip::activateCard(int row) {
    auto* items = static_cast<StripModel*>(model());
    if (row < 0 || row >= count())
        return;
    if (items->isBackCard(row)) {
        m_controller.viewModel().closeCategory();
    } else if (const auto chosen = items->templateAt(row)) {
        // The card's template as drawn; the selection is not moved first.
        if (m_controller.callbacks().onSelect)
            m_controller.callbacks().onSelect(chosen);
    } else if (items->holdsCategories) {
        m_controller.viewModel().openCategory(items->categories.at(std::size_t(row)));
    }
}

bool HelperWickCardStrip::keyboardOnCards() const {
    const QWidget* focused = QApplication::focusWidget();
    return focused && focused->window() == window() && qobject_cast<const QLineEdit*>(focused);
}

void HelperWickCardStrip::announceSelectionAgain() {
    m_announcedCard = nullptr;
    announceSelection();
}

void HelperWickCardStrip::announceSelection() {
    if (!isVisible())
        return;
    if (!keyboardOnCards()) {
        // Told when the keyboard comes back to the field.
        m_announcedCard = nullptr;
        return;
    }
    int row = -1;
    for (int at = 0; at < count() && row < 0; ++at)
        if (isCardSelected(at))
            row = at;
    const void* card = cardItem(row);
    if (card == m_announcedCard)
        return;
    const int previous = rowOfCard(m_announcedCard);
    m_announcedCard = card;
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.selected = true;
    changed.focused = true;
    if (previous >= 0) {
        QAccessibleStateChangeEvent left(this, changed);
        left.setChild(previous);
        QAccessible::updateAccessibility(&left);
    }
    if (row < 0)
        return;
    QAccessibleStateChangeEvent state(this, changed);
    state.setChild(row);
    QAccessible::updateAccessibility(&state);
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(row);
    QAccessible::updateAccessibility(&selection);
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(row);
    QAccessible::updateAccessibility(&focus);
}

void HelperWickCardStrip::hoverRow(int row) {
    if (row == m_hoveredRow)
        return;
    if (m_hoveredRow >= 0)
        m_controller.handleStripCardHover(false, m_section, m_hoveredRow);
    m_hoveredRow = row;
    if (row >= 0) {
        m_controller.handleStripCardHover(true, m_section, row);
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

void HelperWickCardStrip::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    announceSelection();
}

void HelperWickCardStrip::hideEvent(QHideEvent* event) {
    QListView::hideEvent(event);
    // Shown again (the panel opened anew), the selected card is told again.
    m_announcedCard = nullptr;
}

void HelperWickCardStrip::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    hoverRow(index.isValid() ? index.row() : -1);
    QListView::mouseMoveEvent(event);
}

void HelperWickCardStrip::leaveEvent(QEvent* event) {
    hoverRow(-1);
    QListView::leaveEvent(event);
}

void HelperWickCardStrip::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        activateCard(index.row());
}

// --- The view.

HelperWickSearchView::HelperWickSearchView(HelperWickSearchController& controller,
                                           QWidget* toolsHost, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_model(controller.viewModel()),
      m_toolsHost(toolsHost) {
    setObjectName(kIdPrefix + QStringLiteral("panel"));
    setAccessibleName(QStringLiteral("Template Quick Paste"));
    setFixedWidth(kViewWidth);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setFixedHeight(50);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new HeaderLogo(m_header));
    m_search = new PWSearchField(QStringLiteral("Search with HelperWick..."),
                                 kIdPrefix + QStringLiteral("search"), 31, false,
                                 PWSearchField::defaultStyle(), m_header);
    // The field always has the focus here: its hint says what typing does ("Filter tools...").
    m_search->setPlaceholderWhileFocused(true);
    headerRow->addWidget(m_search, 1);
    m_scopeTabs = new ScopeTabs(m_model, m_header);
    headerRow->addWidget(m_scopeTabs);
    m_close = new QToolButton(m_header);
    m_close->setObjectName(kIdPrefix + QStringLiteral("close"));
    m_close->setAccessibleName(QStringLiteral("Close HelperWick"));
    m_close->setText(QStringLiteral("✕"));
    m_close->setFixedSize(22, 22);
    m_close->setStyleSheet(QStringLiteral(
        "QToolButton { background:#E5E5EA; color:#6E6E73; border:none; border-radius:11px;"
        " font-size:10px; font-weight:600; }"));
    m_close->setFocusPolicy(Qt::TabFocus);
    KeyboardFocus::setFocusRingRadius(*m_close, 11);
    headerRow->addWidget(m_close);
    column->addWidget(m_header);

    m_selectedText = new QLabel(this);
    m_selectedText->setObjectName(kIdPrefix + QStringLiteral("selected-text"));
    m_selectedText->setTextFormat(Qt::PlainText);
    m_selectedText->setContentsMargins(16, 6, 16, 6);
    m_selectedText->setStyleSheet(QStringLiteral("color:#6D6D6D; background:#FAF8F5;"));
    column->addWidget(m_selectedText);

    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 10);
    m_contentLayout->setSpacing(0);
    column->addWidget(m_content);
    if (m_toolsHost)
        m_toolsHost->setParent(m_content);
    m_toolScreen = new QLabel(m_content);
    m_toolScreen->setObjectName(kIdPrefix + QStringLiteral("tool-screen"));
    m_toolScreen->setAlignment(Qt::AlignCenter);
    m_toolScreen->setWordWrap(true);
    m_toolScreen->setMinimumHeight(120);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, hex("F0ECE4"));
    divider->setPalette(dividerPalette);
    column->addWidget(divider);
    m_footer = new FooterBar(this);
    column->addWidget(m_footer);

    // Search text both ways: typing writes it, a reset of the model clears the field.
    connect(m_search, &PWSearchField::textChanged, this, [this](const QString& text) {
        if (m_model.searchText() != text)
            m_model.setSearchText(text);
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_controller.callbacks().onDismiss)
            m_controller.callbacks().onDismiss();
    });
    m_search->lineEdit()->installEventFilter(this);
    // Settings' Shortcuts tab promises Ctrl+S for saving the selection, whichever field has it.
    auto* saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveShortcut, &QShortcut::activated, this,
            [this] { m_controller.saveSelectionAsTemplate(); });

    auto queueRebuild = [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] { settle(); });
    };
    m_notifiers.push_back(m_model.bindableSearchText().addNotifier([this, queueRebuild] {
        if (m_search->text() != m_model.searchText())
            m_search->setText(m_model.searchText());
        queueRebuild();
    }));
    m_notifiers.push_back(m_model.bindableAllTemplates().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableRecentTemplates().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableCategories().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableOpenCategory().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableCapturedText().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableActiveTool().addNotifier(queueRebuild));
    connect(&m_model, &HelperWickViewModel::draftReplyStateChanged, this, queueRebuild);
    m_notifiers.push_back(m_model.bindableToolStatus().addNotifier(queueRebuild));
    m_notifiers.push_back(m_model.bindableSearchScope().addNotifier(queueRebuild));
    if (AIService* ai = m_model.aiService()) {
        connect(ai, &AIService::hasAcceptedAIConsentChanged, this, queueRebuild);
        connect(ai, &AIService::templateModelChanged, this, queueRebuild);
    }
    auto follow = [this] {
        for (HelperWickCardStrip* strip : strips())
            strip->followSelection();
        announceSelection();
    };
    m_notifiers.push_back(m_model.bindableSelectedIndex().addNotifier(follow));
    m_notifiers.push_back(m_model.bindableActiveSection().addNotifier(follow));
    m_notifiers.push_back(m_model.bindableShowCopiedConfirmation().addNotifier(follow));
    connect(&m_controller, &HelperWickSearchController::cardLooksChanged, this, [this] {
        for (HelperWickCardStrip* strip : strips())
            strip->viewport()->update();
    });
    m_notifiers.push_back(m_model.bindableShowCount().addNotifier(
        [this] { m_search->lineEdit()->setFocus(Qt::OtherFocusReason); }));
    rebuild();
}

HelperWickSearchView::~HelperWickSearchView() {
    if (m_toolsHost)
        m_toolsHost->setParent(nullptr);
}

QWidget* HelperWickSearchView::focusTarget() const {
    return m_search->lineEdit();
}

QList<HelperWickCardStrip*> HelperWickSearchView::strips() const {
    // Not findChildren(): the sections kept aside while the tools show hold strips too.
    QList<HelperWickCardStrip*> out;
    for (const auto& strip : m_shownStrips)
        if (strip)
            out.append(strip);
    return out;
}

HelperWickCardStrip* HelperWickSearchView::strip(HelperWickSection section) const {
    for (HelperWickCardStrip* strip : strips())
        if (strip->section() == section)
            return strip;
    return nullptr;
}

QString HelperWickSearchView::emptyStateTitle() const {
    return m_emptyTitle ? m_emptyTitle->text() : QString();
}

void HelperWickSearchView::setDraftReplyScreenFactory(
    std::function<QWidget*(QWidget* parent)> factory) {
    m_makeDraftReplyScreen = std::move(factory);
}

QStringList HelperWickSearchView::footerTexts() const {
    return static_cast<FooterBar*>(m_footer)->texts();
}

void HelperWickSearchView::settle() {
    if (!std::exchange(m_rebuildQueued, false))
        return;
    rebuild();
}

void HelperWickSearchView::rebuild() {
    m_header->setVisible(m_controller.showsHeaderRow());
    const std::optional<QString> captured = m_model.capturedText();
    // Over a captured selection the field filters the tools and there is no scope to choose.
    m_search->setPlaceholder(captured ? QStringLiteral("Filter tools...")
                                      : QStringLiteral("Search with HelperWick..."));
    m_scopeTabs->setVisible(!captured);
    static_cast<ScopeTabs*>(m_scopeTabs)->refresh();
    m_selectedText->setVisible(m_controller.showsSelectedTextRow());
    if (captured) {
        const QString line = captured->simplified();
        m_selectedText->setText(
            m_selectedText->fontMetrics().elidedText(line, Qt::ElideRight, kViewWidth - 32));
    }

    // The same strips as on show (a keystroke that keeps the sections): only their cards change.
    std::optional<HelperWickTemplateSections> sections;
    QString layoutKey;
    if (m_controller.content() == HelperWickContent::templates) {
        sections = m_controller.templateSections();
        const auto category = m_model.openCategory();
        layoutKey =
            QString::number(int(sections->area)) + QLatin1Char('|') +
            QString::number(sections->first ? int(*sections->first) : -1) + QLatin1Char('|') +
            QString::number(sections->second ? int(*sections->second) : -1) + QLatin1Char('|') +
            (sections->second == HelperWickSection::categoryDetail && category
                 ? QString::number(quintptr(category.get())) + QLatin1Char('|') + category->name()
                 : QString());
    }
    auto fill = [&](HelperWickCardStrip* strip) {
        switch (strip->section()) {
        case HelperWickSection::pinned:
        case HelperWickSection::recents:
            strip->setTemplates(sections->firstItems);
            break;
        case HelperWickSection::searchResults:
            strip->setTemplates(sections->results);
            break;
        case HelperWickSection::categoryDetail:
            strip->setCollectionTemplates(m_model.openCategoryTemplates());
            break;
        default:
            strip->setCategories(m_model.categories());
            break;
        }
    };
    if (sections && m_shownContent == HelperWickContent::templates && layoutKey == m_shownLayout &&
        std::all_of(m_shownStrips.begin(), m_shownStrips.end(),
                    [](const auto& strip) { return !strip.isNull(); })) {
        for (const auto& strip : std::as_const(m_shownStrips))
            fill(strip);
        refreshFooter();
        announceSelection();
        return;
    }
    // Sections of templates left for another content are kept aside, hidden, with the layout
    // they stand for: an opening over a selection and the next one over nothing switch back and
    // forth, and building the strips again costs the opening its time before the map.
    const bool keepSections = m_shownContent == HelperWickContent::templates && !m_emptyTitle &&
                              !m_shownStrips.isEmpty() &&
                              m_controller.content() != HelperWickContent::templates;
    if (keepSections) {
        dropKeptSections();
        m_keptLayout = m_shownLayout;
        m_keptStrips = m_shownStrips;
    }
    m_shownLayout = layoutKey;
    m_shownStrips.clear();

    // Take the content apart; the tools host and the tool screen are kept, not deleted. What
    // goes is hidden at once: until its deletion it would be drawn over the new content.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            if (keepSections)
                m_keptSections.append(widget);
            else if (widget != m_toolsHost && widget != m_toolScreen &&
                     widget != m_draftReplyScreen)
                widget->deleteLater();
        }
        delete item;
    }
    m_emptyTitle = nullptr;
    if (m_toolsHost)
        m_toolsHost->hide();
    m_toolScreen->hide();

    m_shownContent = m_controller.content();
    switch (m_shownContent) {
    case HelperWickContent::templates: {
        const HelperWickTemplatesArea area = sections->area;
        if (area != HelperWickTemplatesArea::sections) {
            auto* empty = new QWidget(m_content);
            empty->setObjectName(kIdPrefix + (area == HelperWickTemplatesArea::noTemplates
                                                  ? QStringLiteral("state.no-templates")
                                                  : QStringLiteral("state.no-results")));
            auto* layout = new QVBoxLayout(empty);
            layout->setContentsMargins(24, 28, 24, 28);
            layout->setSpacing(6);
            m_emptyTitle = new QLabel(area == HelperWickTemplatesArea::noTemplates
                                          ? QStringLiteral("No templates yet")
                                          : QStringLiteral("No results found"),
                                      empty);
            m_emptyTitle->setAlignment(Qt::AlignCenter);
            m_emptyTitle->setStyleSheet(
                QStringLiteral("font-size:13px; font-weight:500; color:#5C4B1F;"));
            auto* detail =
                new QLabel(area == HelperWickTemplatesArea::noTemplates
                               ? QStringLiteral("Create templates in Penwick to use them here")
                               : QStringLiteral("Try a different search term"),
                           empty);
            detail->setTextFormat(Qt::PlainText);
            detail->setAlignment(Qt::AlignCenter);
            detail->setWordWrap(true);
            detail->setStyleSheet(QStringLiteral("font-size:12px; color:#8C8C8C;"));
            layout->addWidget(m_emptyTitle);
            layout->addWidget(detail);
            m_contentLayout->addWidget(empty);
            break;
        }
        if (reuseKeptSections(layoutKey)) {
            for (const auto& strip : std::as_const(m_shownStrips))
                fill(strip);
            break;
        }
        dropKeptSections();
        for (std::optional<HelperWickSection> slot : {sections->first, sections->second}) {
            if (!slot)
                continue;
            auto* section = new QWidget(m_content);
            section->setObjectName(sectionIdentifier(*slot));
            auto* layout = new QVBoxLayout(section);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto* strip = new HelperWickCardStrip(m_controller, *slot, section);
            if (*slot == HelperWickSection::categoryDetail) {
                const auto category = m_model.openCategory();
                strip->setAccessibleName(category ? category->name() : QString());
                auto* header =
                    new CollectionHeader(category ? category->name() : QString(), section);
                connect(header, &QAbstractButton::clicked, this,
                        [this] { m_model.closeCategory(); });
                layout->addWidget(header);
            } else {
                layout->addWidget(new PWSectionLabel(sectionIcon(*slot), sectionTitle(*slot), 11,
                                                     12, 16, 8, 4, PWSectionLabel::defaultStyle(),
                                                     section));
            }
            fill(strip);
            m_shownStrips.append(strip);
            layout->addWidget(strip);
            m_contentLayout->addWidget(section);
        }
        break;
    }
    case HelperWickContent::toolsGrid:
        if (m_toolsHost) {
            m_contentLayout->addWidget(m_toolsHost);
            m_toolsHost->show();
        }
        break;
    case HelperWickContent::draftReply: {
        QObject* state = m_model.draftReplyState();
        if (m_draftReplyScreen && m_draftReplyScreenState != state) {
            m_draftReplyScreen->hide();
            m_draftReplyScreen->deleteLater();
            m_draftReplyScreen = nullptr;
        }
        if (!m_draftReplyScreen && m_makeDraftReplyScreen) {
            m_draftReplyScreen = m_makeDraftReplyScreen(m_content);
            m_draftReplyScreenState = state;
        }
        if (m_draftReplyScreen) {
            m_contentLayout->addWidget(m_draftReplyScreen);
            m_draftReplyScreen->show();
        } else if (m_toolsHost) {
            m_contentLayout->addWidget(m_toolsHost);
            m_toolsHost->show();
        }
        break;
    }
    case HelperWickContent::aiConsent: {
        // Without an AI provider consent would enable nothing: the card leads to its settings.
        if (m_controller.consentNeedsProvider()) {
            auto* setup = new AISetupCard(AISetupCard::Look::inlined, m_content);
            setup->setObjectName(kIdPrefix + QStringLiteral("ai-setup"));
            for (QPushButton* button : {setup->openSettingsButton(), setup->notNowButton()})
                button->setFocusPolicy(Qt::NoFocus);
            connect(setup, &AISetupCard::openSettingsRequested, this,
                    [this] { m_controller.openAISettings(); });
            connect(setup, &AISetupCard::dismissed, this,
                    [this] { m_controller.declineConsent(); });
            m_contentLayout->addWidget(setup);
            setup->setFocus(Qt::OtherFocusReason);
            break;
        }
        auto* consent = new QWidget(m_content);
        consent->setObjectName(kIdPrefix + QStringLiteral("ai-consent"));
        auto* layout = new QVBoxLayout(consent);
        layout->setContentsMargins(48, 32, 48, 32);
        layout->setSpacing(16);
        auto* title = new QLabel(QStringLiteral("AI features need consent"), consent);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-size:14px; font-weight:600; color:#1A1A1A;"));
        auto* body = new QLabel(m_controller.consentBody(), consent);
        body->setObjectName(kIdPrefix + QStringLiteral("ai-consent.body"));
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setAlignment(Qt::AlignCenter);
        body->setStyleSheet(QStringLiteral("font-size:13px; color:#6D6D6D;"));
        auto* enable = new QPushButton(QStringLiteral("Enable && Continue"), consent);
        enable->setObjectName(kIdPrefix + QStringLiteral("ai-consent.enable"));
        enable->setFocusPolicy(Qt::NoFocus);
        enable->setStyleSheet(QStringLiteral(
            "QPushButton { background:#007AFF; color:white; font-size:14px; font-weight:600;"
            " border:none; border-radius:8px; padding:10px 28px; }"));
        auto* decline = new QPushButton(QStringLiteral("No thanks"), consent);
        decline->setObjectName(kIdPrefix + QStringLiteral("ai-consent.decline"));
        decline->setAccessibleName(QStringLiteral("Decline AI features"));
        decline->setFocusPolicy(Qt::NoFocus);
        decline->setFlat(true);
        decline->setStyleSheet(QStringLiteral(
            "QPushButton { color:#6E6E73; font-size:12px; font-weight:500; border:none; }"));
        connect(enable, &QPushButton::clicked, this, [this] { m_controller.acceptConsent(); });
        connect(decline, &QPushButton::clicked, this, [this] { m_controller.declineConsent(); });
        layout->addWidget(title);
        layout->addWidget(body);
        layout->addWidget(enable, 0, Qt::AlignHCenter);
        layout->addWidget(decline, 0, Qt::AlignHCenter);
        m_contentLayout->addWidget(consent);
        break;
    }
    default:
        if (m_toolsHost) {
            m_contentLayout->addWidget(m_toolsHost);
            m_toolsHost->show();
        }
        break;
    }
    refreshFooter();
    adjustSize();
    emit contentResized();
}

bool HelperWickSearchView::reuseKeptSections(const QString& layoutKey) {
    const auto alive = [](const auto& list) {
        return std::all_of(list.begin(), list.end(),
                           [](const auto& item) { return !item.isNull(); });
    };
    if (m_keptSections.isEmpty() || layoutKey != m_keptLayout || !alive(m_keptSections) ||
        !alive(m_keptStrips))
        return false;
    for (const auto& section : std::exchange(m_keptSections, {})) {
        m_contentLayout->addWidget(section);
        section->show();
    }
    m_shownStrips = std::exchange(m_keptStrips, {});
    m_keptLayout.clear();
    return true;
}

void HelperWickSearchView::dropKeptSections() {
    for (const auto& section : std::exchange(m_keptSections, {}))
        if (section && section != m_toolsHost && section != m_toolScreen &&
            section != m_draftReplyScreen)
            section->deleteLater();
    m_keptStrips.clear();
    m_keptLayout.clear();
}

void HelperWickSearchView::announceSelection() {
    if (m_rebuildQueued)
        return;
    for (const auto& strip : std::as_const(m_shownStrips))
        if (strip)
            strip->announceSelection();
}

void HelperWickSearchView::refreshFooter() {
    static_cast<FooterBar*>(m_footer)->setItems(
        HelperWickSearchController::footerItems(m_controller.footerSet()));
}

bool HelperWickSearchView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search->lineEdit() && event->type() == QEvent::FocusIn) {
        // After the field's own focus event: the selected card is where the arrows work.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<HelperWickSearchView>(this)] {
                if (!self || self->m_rebuildQueued)
                    return;
                for (const auto& strip : std::as_const(self->m_shownStrips))
                    if (strip)
                        strip->announceSelectionAgain();
            },
            Qt::QueuedConnection);
    }
    if (watched == m_search->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QWidget::eventFilter(watched, event);
        std::optional<HelperWickSearchController::Key> mapped;
        switch (key->key()) {
        case Qt::Key_Left:
            mapped = HelperWickSearchController::Key::left;
            break;
        case Qt::Key_Right:
            mapped = HelperWickSearchController::Key::right;
            break;
        case Qt::Key_Up:
            mapped = HelperWickSearchController::Key::up;
            break;
        case Qt::Key_Down:
            mapped = HelperWickSearchController::Key::down;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            mapped = HelperWickSearchController::Key::enter;
            break;
        case Qt::Key_Escape:
            mapped = HelperWickSearchController::Key::escape;
            break;
        default:
            break;
        }
        if (mapped)
            return m_controller.handleKey(*mapped);
    }
    return QWidget::eventFilter(watched, event);
}

void HelperWickSearchView::paintEvent(QPaintEvent*) {
    paintWhiteBox(*this, 0.5);
}

} // namespace penwick
