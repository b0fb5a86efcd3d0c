#include "ui/helper/HelperWickFooterBar.h"

#include "kit/KitGlyphs.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperToolModels.h"

#include <QPainter>

#include <algorithm>

namespace penwick {

HelperWickFooterBar::HelperWickFooterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(helperWickId(u"footer"));
    setFixedHeight(25);
}

void HelperWickFooterBar::setItems(std::vector<HelperWickFooterItem> items) {
    m_items = std::move(items);
    setAccessibleName(texts().join(QStringLiteral(", ")));
    update();
}

QStringList HelperWickFooterBar::texts() const {
    QStringList out;
    for (const auto& item : m_items)
        out << (item.key.isEmpty() ? item.word : item.key + QLatin1Char(' ') + item.word);
    return out;
}

void HelperWickFooterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey = colorFromHex(QStringLiteral("8C8C8C"));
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
                KitGlyphs::paint(p, QRectF(x, mid - 5.5, 11, 11), QStringLiteral("Icons/") + image,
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

} // namespace penwick
