#include "ui/helper/HelperWickHintCard.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace penwick {

namespace {
constexpr int kMargin = 8;
} // namespace

QString HelperWickHintCard::titleFor(HintPresenter::Hint hint) {
    switch (hint) {
    case HintPresenter::Hint::templates:
        return QStringLiteral("Paste templates anywhere");
    case HintPresenter::Hint::tools:
        return QStringLiteral("Fix, translate and reply in place");
    case HintPresenter::Hint::voiceDictation:
        return QStringLiteral("Dictate with Caps Lock");
    }
    return {};
}

QString HelperWickHintCard::bodyFor(HintPresenter::Hint hint) {
    switch (hint) {
    case HintPresenter::Hint::templates:
        return QStringLiteral("Press Alt+Space in any application to search your templates and "
                              "paste one where you type.");
    case HintPresenter::Hint::tools:
        return QStringLiteral("Select text, press Alt+Space and pick a tool: the result replaces "
                              "your selection.");
    case HintPresenter::Hint::voiceDictation:
        return QStringLiteral("Hold Caps Lock and speak: Penwick types what you say.");
    }
    return {};
}

HelperWickHintCard::HelperWickHintCard(HintPresenter::Hint hint, bool voiceDictationEnabled,
                                       HintPresenter::Actions actions, Scheduler& scheduler,
                                       QWidget* parent)
    : PWFloatingPanelBase({scheduler, Log::Category::app, Focus::neverTakesFocus, nullptr, 12},
                          parent) {
    setObjectName(QStringLiteral("helper_hint_card"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(titleFor(hint), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("helper_hint_close"));
    close->setFlat(true);
    close->setFocusPolicy(Qt::NoFocus);
    header->addWidget(title, 1);
    header->addWidget(close);
    layout->addLayout(header);
    auto* body = new QLabel(bodyFor(hint), this);
    body->setWordWrap(true);
    layout->addWidget(body);
    if (hint == HintPresenter::Hint::voiceDictation) {
        auto* toggle = new QCheckBox(QStringLiteral("Voice dictation"), this);
        toggle->setObjectName(QStringLiteral("helper_hint_voice"));
        toggle->setChecked(voiceDictationEnabled);
        toggle->setFocusPolicy(Qt::NoFocus);
        connect(toggle, &QCheckBox::toggled, this, [actions](bool on) {
            if (actions.voiceToggled)
                actions.voiceToggled(on);
        });
        layout->addWidget(toggle);
    } else {
        auto* open = new QPushButton(QStringLiteral("Open HelperWick"), this);
        open->setObjectName(QStringLiteral("helper_hint_open"));
        open->setFocusPolicy(Qt::NoFocus);
        connect(open, &QPushButton::clicked, this, [actions] {
            if (actions.primary)
                actions.primary();
        });
        layout->addWidget(open, 0, Qt::AlignRight);
    }
    connect(close, &QPushButton::clicked, this, [actions] {
        if (actions.close)
            actions.close();
    });
    setFixedWidth(CardWidth);
    adjustSize();
}

TrayHintPresenter::TrayHintPresenter(Scheduler& scheduler, std::function<QRect()> trayIconArea)
    : m_scheduler(scheduler), m_trayIconArea(std::move(trayIconArea)) {}

TrayHintPresenter::~TrayHintPresenter() {
    closeHint();
}

QPoint TrayHintPresenter::placement(const QRect& icon, const QRect& screen, const QSize& size) {
    if (icon.isEmpty())
        return {screen.right() + 1 - size.width() - kMargin, screen.top() + kMargin};
    const bool below = icon.center().y() < screen.center().y();
    const int y = below ? icon.bottom() + 1 + kMargin : icon.top() - kMargin - size.height();
    const int x = std::clamp(icon.center().x() - size.width() / 2, screen.left() + kMargin,
                             screen.right() + 1 - size.width() - kMargin);
    return {x, y};
}

void TrayHintPresenter::showHint(Hint hint, bool voiceDictationEnabled, const Actions& actions) {
    closeHint();
    auto* card = new HelperWickHintCard(hint, voiceDictationEnabled, actions, m_scheduler);
    m_card = card;
    const QRect icon = m_trayIconArea ? m_trayIconArea() : QRect();
    const QScreen* screen = icon.isEmpty() ? QGuiApplication::primaryScreen()
                                           : QGuiApplication::screenAt(icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    card->moveTo(placement(icon, area, card->sizeHint().expandedTo(card->size())));
    card->present();
}

void TrayHintPresenter::closeHint() {
    if (m_card) {
        m_card->orderOut();
        m_card->deleteLater();
    }
    m_card = nullptr;
}

} // namespace penwick
