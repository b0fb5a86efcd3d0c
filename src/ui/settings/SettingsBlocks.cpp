#include "ui/settings/SettingsBlocks.h"
#include "kit/PWToggle.h"

#include "kit/DesignTokens.h"
#include "kit/PWButtons.h"
#include "kit/PWElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace penwick {

namespace {

QColor hex(const char* value) {
    return QColor(QLatin1String(value));
}

QWidget* rule(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, hex("#F0F0F0"));
    line->setPalette(palette);
    return line;
}

QLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color,
              QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(Tokens::font(size, weight));
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color);
    shown->setPalette(palette);
    return shown;
}

} // namespace

QString profileInitial(const std::optional<QString>& displayName) {
    if (!displayName) {
        return QStringLiteral("U");
    }
    if (displayName->isEmpty()) {
        return {};
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, *displayName);
    const qsizetype end = graphemes.toNextBoundary();
    return displayName->left(end > 0 ? end : 1).toUpper();
}

// ---- ProfileAvatar

ProfileAvatar::ProfileAvatar(int diameter, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_initial(QStringLiteral("U")) {
    setFixedSize(diameter, diameter);
}

void ProfileAvatar::setProfile(const std::optional<QString>& displayName,
                               const QString& picturePath) {
    m_initial = profileInitial(displayName);
    m_picture = picturePath.isEmpty() ? QPixmap() : QPixmap(picturePath);
    update();
}

void ProfileAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    if (!m_picture.isNull()) {
        painter.setClipPath(circle);
        painter.drawPixmap(rect(), m_picture.scaled(size() * devicePixelRatioF(),
                                                    Qt::KeepAspectRatioByExpanding,
                                                    Qt::SmoothTransformation));
        return;
    }
    painter.fillPath(circle, hex("#5F6A7D"));
    painter.setPen(Qt::white);
    painter.setFont(Tokens::font(m_diameter / 2.2, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, m_initial);
}

// ---- PWSettingsModal

PWSettingsModal::PWSettingsModal(const QString& title, std::function<void()> onDismiss,
                                 QWidget* content, QWidget* footer, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings_modal"));
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 20, 16);
    auto* titleLabel = label(title, 15, QFont::DemiBold, hex("#1A1A1A"), header);
    titleLabel->setWordWrap(true);
    titleLabel->setObjectName(QStringLiteral("settings_modal_title"));
    headerRow->addWidget(titleLabel, 1);
    auto* close = new PWCloseButton(std::move(onDismiss), QStringLiteral("Close"), hex("#EBEBED"),
                                    hex("#3C3C43"), PWCloseButton::defaultStyle(), header);
    close->setIdentifier(QStringLiteral("settings_modal_close"));
    headerRow->addWidget(close, 0, Qt::AlignVCenter);
    column->addWidget(header);
    column->addWidget(rule(this));

    auto* body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(20, 20, 20, 20);
    bodyColumn->setSpacing(16);
    if (content) {
        content->setParent(body);
        bodyColumn->addWidget(content);
    }
    column->addWidget(body);
    column->addWidget(rule(this));

    auto* band = new QWidget(this);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(20, 16, 20, 16);
    bandRow->setSpacing(10);
    if (footer) {
        footer->setParent(band);
        bandRow->addWidget(footer);
    }
    column->addWidget(band);
}

bool PWSettingsModal::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A change inside the content reaches the card as a layout request once the layouts below
    // have settled; the host has no layout to pass it to, so it is told here.
    if (event->type() == QEvent::LayoutRequest && sizeHint().height() != height()) {
        Q_EMIT contentResized();
    }
    return handled;
}

void PWSettingsModal::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(card, Qt::white);
    painter.setPen(QPen(hex("#E5E5EA"), 1));
    painter.drawPath(card);
}

// ---- PWSettingsProfileRow

PWSettingsProfileRow::PWSettingsProfileRow(QWidget* parent) : PWControl(parent) {
    setIdentifier(QStringLiteral("settings_nav_profile_row"));
    setAccessibleRole(QAccessible::Button);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    m_avatar = new ProfileAvatar(24, this);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    // One line whatever the name's length: the sidebar keeps its width and the row its height.
    m_name = new PWElidedLabel(this);
    m_name->setFont(Tokens::font(13, QFont::DemiBold));
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText, hex("#1D1D1F"));
    m_name->setPalette(palette);
    m_name->setText(QStringLiteral("Profile"));
    m_name->setObjectName(QStringLiteral("settings_profile_row_name"));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_name, 1);
}

void PWSettingsProfileRow::setDisplayName(const std::optional<QString>& name,
                                          const QString& picturePath) {
    m_displayName = name;
    m_avatar->setProfile(name, picturePath);
    m_name->setText(shownName());
}

QString PWSettingsProfileRow::shownName() const {
    return m_displayName.value_or(QStringLiteral("Profile"));
}

void PWSettingsProfileRow::setActive(bool active) {
    setSelected(active);
    update();
}

QSize PWSettingsProfileRow::sizeHint() const {
    return {152, std::max(40, layout()->sizeHint().height())};
}

void PWSettingsProfileRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isSelected() || hasState(State::Hovered)) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, isSelected() ? hex("#EBEBED") : hex("#F0F0F2"));
    }
    paintFocusRing(painter);
}

// ---- SettingsRow

SettingsRow::SettingsRow(const QString& title, const QString& subtitle, QWidget* trailing,
                         std::function<void()> action, QWidget* parent)
    : PWControl(parent), m_title(title), m_action(std::move(action)) {
    setClickable(bool(m_action));
    setAccessibleRole(m_action ? QAccessible::Button : QAccessible::StaticText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 18, 0, 18);
    row->setSpacing(16);
    auto* labels = new QVBoxLayout();
    labels->setSpacing(3);
    m_titleLabel = label(title, 13, QFont::DemiBold, hex("#1D1D1F"), this);
    labels->addWidget(m_titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = label(subtitle, 12, QFont::Normal, hex("#6E6E73"), this);
        sub->setWordWrap(true);
        labels->addWidget(sub);
    }
    row->addLayout(labels, 1);
    row->addSpacing(12);
    if (trailing) {
        // A switch is heard by the row's title, so "Tap to dictate" and "Sound feedback" differ.
        if (auto* toggle = qobject_cast<PWToggle*>(trailing)) {
            toggle->setAccessibleName(title);
        }
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents, bool(m_action));
    }
}

void SettingsRow::setTitleColor(const QColor& color) {
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, color);
    m_titleLabel->setPalette(palette);
}

void SettingsRow::onActivated() {
    if (m_action) {
        m_action();
    }
}

QWidget* makeValueWithChevron(QLabel* value, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (value) {
        value->setParent(box);
        value->setFont(Tokens::font(13, QFont::Medium));
        row->addWidget(value);
    }
    auto* chevron = label(QStringLiteral("›"), 16, QFont::Medium, hex("#38393D"), box);
    chevron->setFixedWidth(14);
    row->addWidget(chevron);
    return box;
}

// ---- SettingsTextField

SettingsTextField::SettingsTextField(const QString& labelText, const QString& placeholder,
                                     QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label(labelText, 12, QFont::DemiBold, hex("#1D1D1F"), this));
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(labelText);
    m_edit->setMinimumHeight(32);
    m_edit->setMinimumWidth(400);
    column->addWidget(m_edit);
}

// ---- SettingsSection

SettingsSection::SettingsSection(QWidget* parent) : QWidget(parent) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void SettingsSection::addRow(QWidget* row) {
    if (m_rows++ > 0) {
        m_column->addWidget(rule(this));
    }
    row->setParent(this);
    m_column->addWidget(row);
}

} // namespace penwick
