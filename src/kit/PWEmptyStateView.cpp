#include "kit/PWEmptyStateView.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace penwick {

namespace {

int up(qreal value) {
    return int(std::ceil(value - 1e-6));
}

// The halo, the icon and the dots, in a fixed square; dots may reach outside it unclipped, so
// the widget leaves room around the square for them.
class Illustration final : public QWidget {
public:
    Illustration(const PWEmptyStateContent& content, const EmptyStateStyle& style)
        : m_content(content), m_style(style) {
        const int side = up(style.illustrationSize + 2 * margin());
        setFixedSize(side, side);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    qreal margin() const { return m_content.orbitDots ? m_style.dotDiameter / 2 : 0; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal size = m_style.illustrationSize;
        const QPointF origin(margin(), margin());
        const QPointF centre = origin + QPointF(size / 2, size / 2);
        const QList<QColor>& colors = m_content.haloColors;
        if (!colors.isEmpty()) {
            QRadialGradient halo(centre, size / 2);
            for (qsizetype i = 0; i < colors.size(); ++i)
                halo.setColorAt(colors.size() == 1 ? 0 : qreal(i) / qreal(colors.size() - 1),
                                colors.at(i));
            painter.setPen(Qt::NoPen);
            painter.setBrush(halo);
            painter.drawEllipse(centre, size / 2, size / 2);
        }
        const qreal icon = m_style.iconSize;
        KitIcons::paintNamed(painter,
                             QRectF(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon),
                             EmptyStateRules::iconName(m_content), m_content.iconColor);
        if (m_content.orbitDots) {
            const qreal r = m_style.dotDiameter / 2;
            for (const PWOrbitDot& dot : *m_content.orbitDots) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(dot.color);
                painter.drawEllipse(origin + QPointF(dot.x, dot.y), r, r);
            }
        }
    }

private:
    const PWEmptyStateContent& m_content;
    const EmptyStateStyle& m_style;
};

// Wrapped text in one font and colour, `lineSpacing` between lines, each line aligned by
// `alignment`, at most `maximumWidth` wide.
class WrappedText final : public QWidget {
public:
    WrappedText(const QString& text, const QFont& font, const QColor& color, qreal lineSpacing,
                Qt::Alignment alignment, qreal maximumWidth)
        : m_maximumWidth(maximumWidth) {
        m_document.setDocumentMargin(0);
        m_document.setDefaultFont(font);
        QTextCursor cursor(&m_document);
        QTextBlockFormat block;
        block.setAlignment(alignment);
        if (lineSpacing > 0)
            block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.setBlockFormat(block);
        QTextCharFormat chars;
        chars.setForeground(color);
        chars.setFont(font);
        cursor.insertText(text, chars);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        m_document.setTextWidth(std::min<qreal>(width, m_maximumWidth));
        return up(m_document.size().height());
    }
    QSize sizeHint() const override {
        m_document.setTextWidth(-1);
        const qreal natural = m_document.idealWidth();
        const int width = up(std::min(natural, m_maximumWidth));
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width())); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const qreal width = std::min<qreal>(this->width(), m_maximumWidth);
        m_document.setTextWidth(width);
        painter.translate((this->width() - width) / 2, 0);
        m_document.drawContents(&painter);
    }

private:
    mutable QTextDocument m_document;
    qreal m_maximumWidth;
};

class CallToAction final : public PWControl {
public:
    CallToAction(QString label, std::function<void()> action, const EmptyStateStyle& style)
        : m_label(std::move(label)), m_action(std::move(action)), m_style(style) {
        setIdentifier(QStringLiteral("empty_state_cta"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QString accessibleText() const override { return m_label; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(m_style.ctaText.font());
        const qreal icon = m_style.ctaText.size;
        return QSize(up(2 * m_style.ctaPaddingHorizontal + icon + m_style.ctaSpacing +
                        metrics.horizontalAdvance(m_label)),
                     up(2 * m_style.ctaPaddingVertical + std::max(icon, metrics.height())));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QRectF buttonRect() const { return QRectF(rect()); }
    QRectF focusRingRect() const override { return buttonRect(); }
    qreal focusRingRadius() const override { return m_style.ctaCornerRadius; }

    void onActivated() override {
        if (m_action)
            m_action();
        PWControl::onActivated();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(contentOpacity());
        // The shadow lies outside the button; the empty state draws it beneath.
        const QRectF button = buttonRect();
        KitPainter::fillRoundedRect(painter, button, m_style.ctaCornerRadius, m_style.ctaFill);
        const QFont font = m_style.ctaText.font();
        const QFontMetricsF metrics(font);
        const qreal icon = m_style.ctaText.size;
        const qreal content = icon + m_style.ctaSpacing + metrics.horizontalAdvance(m_label);
        qreal x = button.center().x() - content / 2;
        KitIcons::paintNamed(painter, QRectF(x, button.center().y() - icon / 2, icon, icon),
                             u"plus", m_style.ctaTextColor, QFont::DemiBold);
        x += icon + m_style.ctaSpacing;
        painter.setFont(font);
        painter.setPen(m_style.ctaTextColor);
        painter.drawText(QRectF(x, button.top(), button.right() - x, button.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
        painter.setOpacity(1);
        paintFocusRing(painter);
    }

private:
    QString m_label;
    std::function<void()> m_action;
    const EmptyStateStyle& m_style;
};

} // namespace

namespace EmptyStateRules {

bool showsCallToAction(const PWEmptyStateContent& content) {
    return content.ctaLabel.has_value() && bool(content.ctaAction);
}

QString iconName(const PWEmptyStateContent& content) {
    return content.iconAsset ? *content.iconAsset : content.icon;
}

QStringList items(const PWEmptyStateContent& content) {
    QStringList out{QStringLiteral("illustration"), QStringLiteral("headline"),
                    QStringLiteral("message")};
    if (showsCallToAction(content))
        out << QStringLiteral("cta");
    if (content.hint)
        out << QStringLiteral("hint");
    return out;
}

QString collectionMessage(const QString& name) {
    return QStringLiteral("Templates in \"") + name + QStringLiteral("\" will appear here.");
}

} // namespace EmptyStateRules

PWEmptyStateView::PWEmptyStateView(PWEmptyStateContent content, const EmptyStateStyle& style,
                                   QWidget* parent)
    : QWidget(parent), m_style(style), m_content(std::move(content)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    const int padding = int(m_style.padding);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(int(m_style.spacing));
    column->addStretch(1);

    auto* illustration = new Illustration(m_content, m_style);
    m_illustration = illustration;
    // Dots may stand outside the square: the illustration leaves room for them around it.
    column->addWidget(illustration, 0, Qt::AlignHCenter);

    // A long headline wraps with the default leading alignment; only the message is centred.
    column->addWidget(new WrappedText(m_content.headline, m_style.headline.font(),
                                      m_style.headlineColor, 0, Qt::AlignLeft, QWIDGETSIZE_MAX),
                      0, Qt::AlignHCenter);
    column->addWidget(new WrappedText(m_content.message, m_style.message.font(),
                                      m_style.messageColor, m_style.messageLineSpacing,
                                      Qt::AlignHCenter, m_style.messageMaximumWidth),
                      0, Qt::AlignHCenter);
    if (EmptyStateRules::showsCallToAction(m_content)) {
        m_cta = new CallToAction(*m_content.ctaLabel, m_content.ctaAction, m_style);
        column->addWidget(m_cta, 0, Qt::AlignHCenter);
    }
    if (m_content.hint) {
        column->addWidget(new WrappedText(*m_content.hint, m_style.hint.font(), m_style.hintColor,
                                          0, Qt::AlignHCenter, QWIDGETSIZE_MAX),
                          0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

void PWEmptyStateView::paintEvent(QPaintEvent*) {
    if (!m_cta || !m_cta->isVisible())
        return;
    // The button's soft shadow, beneath it and reaching past its edges.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(m_cta->geometry()), m_style.ctaCornerRadius,
                         m_style.ctaCornerRadius);
    KitPainter::paintShadow(painter, shape, m_style.ctaShadow.color, m_style.ctaShadow.blur,
                            m_style.ctaShadow.offset);
}

const EmptyStateStyle& PWEmptyStateView::defaultStyle() {
    static const EmptyStateStyle style;
    return style;
}

} // namespace penwick
