#include "editor/features/LinkPopoverModel.h"

#include "editor/extensions/LinkExtension.h"

namespace penwick {

LinkPopoverModel::LinkPopoverModel(QObject* parent) : QObject(parent) {
    m_isValid.setBinding([this] { return LinkExtension::validate(m_urlText.value()).isValid(); });
    m_showsError.setBinding(
        [this] { return !m_urlText.value().trimmed().isEmpty() && !m_isValid.value(); });
    m_errorMessage.setBinding([this] {
        if (!m_showsError.value())
            return QString();
        return LinkExtension::validate(m_urlText.value()).errorMessage().value_or(QString());
    });
}

LinkPopoverModel::FieldState LinkPopoverModel::urlFieldState() const {
    if (m_showsError)
        return FieldState::error;
    return m_focusedField == Field::url ? FieldState::focused : FieldState::normal;
}

LinkPopoverModel::FieldState LinkPopoverModel::displayFieldState() const {
    return m_focusedField == Field::display ? FieldState::focused : FieldState::normal;
}

void LinkPopoverModel::reset(const QString& urlText, const QString& displayText) {
    m_urlText = urlText;
    m_displayText = displayText;
    m_focusedField = Field::none;
}

void LinkPopoverModel::appear() {
    m_focusedField = Field::url;
}

void LinkPopoverModel::submit() {
    // Validated afresh, not from the cached flag, so what is inserted is what was just checked.
    if (LinkExtension::validate(m_urlText.value()).isValid())
        emit insertRequested();
}

void LinkPopoverModel::dismiss() {
    emit dismissRequested();
}

QRectF LinkPopoverModel::popoverFrame(const QRectF& anchor, const QSizeF& size,
                                      const QRectF& screen) {
    qreal x = anchor.left();
    qreal y = anchor.bottom() + AnchorGap;
    if (!screen.isValid())
        return QRectF(QPointF(x, y), size);
    if (y + size.height() > screen.bottom() &&
        anchor.top() - AnchorGap - size.height() >= screen.top())
        y = anchor.top() - AnchorGap - size.height();
    x = std::max(screen.left(), std::min(x, screen.right() - size.width()));
    return QRectF(QPointF(x, y), size);
}

} // namespace penwick
