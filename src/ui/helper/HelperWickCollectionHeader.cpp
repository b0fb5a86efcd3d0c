#include "ui/helper/HelperWickCollectionHeader.h"

#include "kit/KitGlyphs.h"
#include "palette/ThemeColors.h"
#include "ui/helper/HelperToolModels.h"
#include "ui/helper/HelperWickHeader.h"

#include <QPainter>

namespace penwick {

HelperWickCollectionHeader::HelperWickCollectionHeader(const QString& name, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(helperWickId(u"category-detail.header"));
    setText(name);
    setAccessibleName(name + QStringLiteral(", Collection"));
    setAccessibleDescription(QStringLiteral("Double-tap to go back to Collections"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(6 + 16 + 4);
}

QSize HelperWickCollectionHeader::sizeHint() const {
    return {kHelperWickViewWidth, 26};
}

void HelperWickCollectionHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF line(16, 6, width() - 32, 16);
    KitGlyphs::paint(p, QRectF(line.left(), line.center().y() - 6, 12, 12),
                     QStringLiteral("Icons/layout-grid"), colorFromHex(QStringLiteral("F59E0B")));
    QFont name = font();
    name.setPixelSize(12);
    name.setWeight(QFont::DemiBold);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    p.setFont(name);
    p.setPen(colorFromHex(QStringLiteral("1A1A1A")));
    const QRectF text = line.adjusted(12 + 6, 0, 0, 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(this->text(), Qt::ElideRight, int(text.width())));
}

} // namespace penwick
