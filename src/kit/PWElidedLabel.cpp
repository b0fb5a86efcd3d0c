#include "kit/PWElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace penwick {

PWElidedLabel::PWElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void PWElidedLabel::setText(const QString& text) {
    QLabel::setText(text);
    updateToolTip();
}

QString PWElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize PWElidedLabel::minimumSizeHint() const {
    // Room for a few letters and the ellipsis, whatever the text's length.
    const QSize full = QLabel::minimumSizeHint();
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("Mmm…")) +
                      contentsMargins().left() + contentsMargins().right();
    return {std::min(full.width(), least), full.height()};
}

void PWElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    painter.drawText(
        contentsRect(),
        int((vertical ? vertical : Qt::AlignVCenter) | (horizontal ? horizontal : Qt::AlignLeft)),
        shownText());
}

void PWElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void PWElidedLabel::updateToolTip() {
    setToolTip(shownText() == text() ? QString() : text());
}

} // namespace penwick
