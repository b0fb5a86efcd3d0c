#include "ui/helper/AISetupCard.h"

#include "kit/KitIcons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QVBoxLayout>

namespace penwick {

QString AISetupCard::title() {
    return QStringLiteral("AI is not set up");
}

QString AISetupCard::message() {
    return QStringLiteral("The AI tools need an AI provider: a model on this computer (such as "
                          "Ollama) or a service you have a key for. Choose one in Settings → "
                          "Tools → AI provider.");
}

QString AISetupCard::openSettingsLabel() {
    return QStringLiteral("Open AI Provider Settings");
}

AISetupCard::AISetupCard(Look look, QWidget* parent) : QWidget(parent), m_look(look) {
    setObjectName(QStringLiteral("ai_setup"));
    setAccessibleName(title());
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    if (look == Look::card) {
        setFixedWidth(kCardWidth);
        layout->setContentsMargins(28, 32, 28, 28);
    } else {
        layout->setContentsMargins(48, 32, 48, 32);
    }
    layout->setSpacing(16);

    auto* icon = new QLabel(this);
    QPixmap sparkles(QSize(24, 24) * devicePixelRatioF());
    sparkles.setDevicePixelRatio(devicePixelRatioF());
    sparkles.fill(Qt::transparent);
    {
        QPainter painter(&sparkles);
        painter.setRenderHint(QPainter::Antialiasing);
        KitIcons::paintNamed(painter, QRectF(2, 2, 20, 20), u"sparkles", QColor(0x007AFF));
    }
    icon->setPixmap(sparkles);
    icon->setAlignment(Qt::AlignCenter);

    auto* heading = new QLabel(title(), this);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("font-size:14px; font-weight:600; color:#1A1A1A;"));
    auto* body = new QLabel(message(), this);
    body->setObjectName(QStringLiteral("ai_setup_message"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setStyleSheet(QStringLiteral("font-size:13px; color:#6D6D6D;"));

    m_open = new QPushButton(openSettingsLabel(), this);
    m_open->setObjectName(QStringLiteral("ai_setup_open_settings"));
    m_open->setDefault(true);
    m_open->setStyleSheet(QStringLiteral(
        "QPushButton { background:#007AFF; color:white; font-size:14px; font-weight:600;"
        " border:none; border-radius:8px; padding:10px 28px; }"
        "QPushButton:focus { border:2px solid #0A4FA3; }"));
    m_notNow = new QPushButton(QStringLiteral("Not Now"), this);
    m_notNow->setObjectName(QStringLiteral("ai_setup_not_now"));
    m_notNow->setFlat(true);
    m_notNow->setStyleSheet(
        QStringLiteral("QPushButton { color:#6E6E73; font-size:12px; font-weight:500; border:none;"
                       " padding:4px 8px; }"
                       "QPushButton:focus { border:1px solid #0A4FA3; border-radius:4px; }"));
    connect(m_open, &QPushButton::clicked, this, &AISetupCard::openSettingsRequested);
    connect(m_notNow, &QPushButton::clicked, this, &AISetupCard::dismissed);

    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addWidget(m_open, 0, Qt::AlignHCenter);
    layout->addWidget(m_notNow, 0, Qt::AlignHCenter);
}

void AISetupCard::paintEvent(QPaintEvent*) {
    if (m_look != Look::card)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xE5E5EA), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void AISetupCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return acts on the button that has the focus, else opens the settings.
        if (m_notNow->hasFocus())
            Q_EMIT dismissed();
        else
            Q_EMIT openSettingsRequested();
        return;
    case Qt::Key_Escape:
        Q_EMIT dismissed();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace penwick
