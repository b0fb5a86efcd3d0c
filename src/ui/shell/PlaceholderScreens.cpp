#include "ui/shell/PlaceholderScreens.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "ui/shell/ShellIcons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace penwick {

namespace {

struct ScreenLook {
    int badgeSize;
    QColor top;
    QColor bottom;
    bool shadow;
    QString icon;
    int iconSize;
    int badgeGap;
    int textGap;
    QString title;
    int titleSize;
    QString explainer;
    int explainerSize;
    int explainerWidth;
    QMargins padding;
};

class Badge final : public QWidget {
public:
    Badge(const ScreenLook& look, QWidget* parent) : QWidget(parent), m_look(look) {
        setFixedSize(look.badgeSize, look.badgeSize);
        setAccessibleName(QString());
        if (look.shadow) {
            auto* shadow = new QGraphicsDropShadowEffect(this);
            QColor tint = Tokens::indigoDeep();
            tint.setAlphaF(0.25);
            shadow->setColor(tint);
            shadow->setBlurRadius(18 * 2);
            shadow->setOffset(0, 8);
            setGraphicsEffect(shadow);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_look.top);
        gradient.setColorAt(1, m_look.bottom);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QRectF(rect()));
        const qreal side = m_look.iconSize;
        KitIcons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                        ShellIcons::resource(m_look.icon), Qt::white);
    }

private:
    ScreenLook m_look;
};

// The "Coming soon" capsule: EBEBED fill, a 1-point E5E5EA outline on its edge.
class ComingSoonPill final : public QLabel {
public:
    explicit ComingSoonPill(QWidget* parent) : QLabel(QStringLiteral("Coming soon"), parent) {
        setFont(Tokens::font(11, QFont::DemiBold, 0.4));
        setContentsMargins(12, 6, 12, 6);
        setAlignment(Qt::AlignCenter);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Tokens::textSecondaryDark());
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            const qreal radius = shape.height() / 2;
            painter.setBrush(Tokens::rowFill());
            painter.setPen(QPen(Tokens::divider(), 1));
            painter.drawRoundedRect(shape, radius, radius);
        }
        QLabel::paintEvent(event);
    }
};

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

struct Built {
    QLabel* title;
    QVBoxLayout* content;
};

Built build(QWidget* screen, const ScreenLook& look) {
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(look.padding);
    outer->addStretch(1);
    auto* content = new QVBoxLayout;
    content->setSpacing(look.badgeGap);
    content->addWidget(new Badge(look, screen), 0, Qt::AlignHCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(look.textGap);
    QLabel* title = makeLabel(look.title, Tokens::font(look.titleSize, QFont::Bold),
                              Tokens::textPrimary(), screen);
    text->addWidget(title);
    QLabel* explainer = makeLabel(look.explainer, Tokens::font(look.explainerSize),
                                  Tokens::textSecondary(), screen);
    // At most the explainer width, less when the panel offers less, centred either way.
    explainer->setMaximumWidth(look.explainerWidth);
    explainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* centred = new QHBoxLayout;
    centred->addStretch(0);
    centred->addWidget(explainer, 1);
    centred->addStretch(0);
    text->addLayout(centred);
    content->addLayout(text);
    outer->addLayout(content);
    outer->addStretch(1);
    return {title, content};
}

} // namespace

PlaybookScreenView::PlaybookScreenView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("playbook_screen"));
    const Built built = build(
        this, {96, Tokens::indigo(), Tokens::indigoDeep(), true,
               QStringLiteral("Icons/lucide-book-open"), 40, 28, 10, QStringLiteral("Playbook"), 24,
               QStringLiteral("Your team's docs and notes will power a personal Playbook — "
                              "Penwick learns your voice so you can paste polished replies "
                              "anywhere."),
               14, 420, QMargins(4, 36, 4, 0)});
    built.title->setObjectName(QStringLiteral("playbook_title"));
    built.title->setAccessibleDescription(QStringLiteral("heading"));

    auto* pill = new ComingSoonPill(this);
    pill->setObjectName(QStringLiteral("playbook_pill_coming_soon"));
    pill->setAccessibleName(QStringLiteral("Playbook is coming soon"));
    built.content->addWidget(pill, 0, Qt::AlignHCenter);
}

ToolsScreenView::ToolsScreenView(QWidget* parent) : QWidget(parent) {
    build(this, {88, Tokens::amber(), Tokens::amberDeep(), false,
                 QStringLiteral("Icons/lucide-wrench"), 36, 24, 8, QStringLiteral("Tools"), 22,
                 QStringLiteral("AI-powered writing tools — translate, rewrite, and more. Access "
                                "them from the HelperWick overlay or right here."),
                 14, 380, QMargins(4, 36, 4, 0)});
}

TeamComingSoonView::TeamComingSoonView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("team_coming_soon"));
    setAccessibleName(QStringLiteral("Team workspace is coming soon. Team management features are "
                                     "not yet available."));
    build(this, {88, QColor(0x3B, 0x82, 0xF6), QColor(0x25, 0x63, 0xEB), false,
                 QStringLiteral("person.2.fill"), 36, 24, 8, QStringLiteral("Soon…"), 22,
                 QStringLiteral("Team management is coming. You'll be able to create teams, "
                                "invite members, and collaborate with your team on everything "
                                "Penwick."),
                 16, 420, QMargins()});
}

} // namespace penwick
