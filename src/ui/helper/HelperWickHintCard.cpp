#include "ui/helper/HelperWickHintCard.h"

#include "foundation/UserDefaults.h"
#include "kit/PWToggle.h"
#include "platform/windows/DisplaySession.h"
#include "settings/Preferences.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace penwick {

namespace {
constexpr int kMargin = 8;

QFont systemFont(int size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

QLabel* whiteLabel(const QString& text, int size, QFont::Weight weight, QWidget* parent,
                   qreal opacity = 1) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(size, weight));
    QPalette palette = label->palette();
    QColor white(Qt::white);
    white.setAlphaF(opacity);
    palette.setColor(QPalette::WindowText, white);
    label->setPalette(palette);
    return label;
}

// A key as printed on a keyboard: the label on a white rounded cap with a fine edge and shadow.
class KeyCap final : public QWidget {
public:
    KeyCap(const QString& label, QWidget* parent) : QWidget(parent), m_label(label) {
        setAccessibleName(label);
        const int width = QFontMetrics(systemFont(16, QFont::DemiBold)).horizontalAdvance(label);
        setFixedSize(std::max(44, width + 24), 36 + 2);
    }
    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }
    qreal opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_opacity);
        const QRectF cap(0.5, 0.5, width() - 1, 36 - 1);
        QPainterPath shadow;
        shadow.addRoundedRect(cap.translated(0, 1), 8, 8);
        p.fillPath(shadow, QColor(0, 0, 0, 31));
        QPainterPath shape;
        shape.addRoundedRect(cap, 8, 8);
        p.fillPath(shape, Qt::white);
        p.setPen(QPen(QColor(0, 0, 0, 46), 1));
        p.drawPath(shape);
        p.setFont(systemFont(16, QFont::DemiBold));
        p.setPen(Qt::black);
        p.drawText(cap, Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
    qreal m_opacity = 1;
};

// White text on a faint white chip; wraps and keeps its full height.
QLabel* textChip(const QString& text, QWidget* parent, bool centred) {
    QLabel* label = whiteLabel(text, 12, QFont::Normal, parent);
    label->setWordWrap(true);
    label->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    label->setContentsMargins(10, 5, 10, 5);
    label->setAttribute(Qt::WA_StyledBackground);
    label->setStyleSheet(QStringLiteral("background: rgba(255,255,255,46); border-radius: 6px;"));
    return label;
}

// The numbered circle of a row.
class NumberBadge final : public QWidget {
public:
    NumberBadge(const QString& number, QWidget* parent) : QWidget(parent), m_number(number) {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x7A, 0xFF));
        p.drawEllipse(QRectF(rect()));
        p.setFont(systemFont(11, QFont::Bold));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, m_number);
    }

private:
    QString m_number;
};

QWidget* numberedRow(const QString& number, const QString& title, const QString& body,
                     QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setAccessibleName(number + QStringLiteral(". ") + title + QStringLiteral(". ") + body);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new NumberBadge(number, row), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(whiteLabel(title, 12, QFont::DemiBold, row));
    QLabel* chip = textChip(body, row, false);
    chip->setFixedWidth(288 - 18 - 10);
    text->addWidget(chip);
    layout->addLayout(text, 1);
    return row;
}

} // namespace

QString HintCardKeys::dictationKeyLabel(const UserDefaults& defaults) {
    if (Preferences::dictationActivationKey(defaults) == PWDictationActivationKey::capsLock)
        return QStringLiteral("Caps Lock");
    const QString substitute =
        defaults.stringValue(QStringLiteral("dictationGlobeSubstituteKey")).value_or(QString());
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("XF86Fn"), QStringLiteral("Fn")},
        {QStringLiteral("Control_R"), QStringLiteral("Right Ctrl")},
        {QStringLiteral("Control_L"), QStringLiteral("Left Ctrl")},
        {QStringLiteral("Alt_R"), QStringLiteral("Right Alt")},
        {QStringLiteral("ISO_Level3_Shift"), QStringLiteral("AltGr")},
        {QStringLiteral("Super_R"), QStringLiteral("Right Super")},
        {QStringLiteral("Menu"), QStringLiteral("Menu")},
    };
    if (substitute.isEmpty())
        return QStringLiteral("Right Ctrl");
    for (const auto& [keysym, name] : names)
        if (keysym == substitute)
            return name;
    return substitute;
}

HintCardKeys HintCardKeys::forSession(const DisplaySession& session, QStringList hotkey,
                                      QString dictationKey, bool settingsAddsShortcut) {
    HintCardKeys keys;
    keys.dictationKey = std::move(dictationKey);
    keys.desktopShortcut = session.isWaylandSession();
    keys.settingsAddsShortcut = keys.desktopShortcut && settingsAddsShortcut;
    if (!keys.desktopShortcut)
        keys.hotkey = std::move(hotkey);
    else
        keys.hotkey.clear();
    return keys;
}

QString HintCardKeys::caption() const {
    if (desktopShortcut)
        return settingsAddsShortcut
                   ? QStringLiteral("Your desktop's shortcut for “penwick --toggle-helper” opens "
                                    "HelperWick: Settings ▸ Shortcuts adds it")
                   : QStringLiteral("Your desktop's shortcut for “penwick --toggle-helper” opens "
                                    "HelperWick: add one in its keyboard settings");
    // No shortcut works now (switched off, or the desktop holds it): the card names what does,
    // the tray icon it points at, rather than an empty key.
    if (hotkey.isEmpty())
        return QStringLiteral("A click on Penwick's tray icon opens HelperWick");
    return QStringLiteral("opens HelperWick");
}

QString HelperWickHintCard::rawValue(HintPresenter::Hint hint) {
    switch (hint) {
    case HintPresenter::Hint::templates:
        return QStringLiteral("templates");
    case HintPresenter::Hint::tools:
        return QStringLiteral("tools");
    case HintPresenter::Hint::voiceDictation:
        return QStringLiteral("voiceDictation");
    }
    return {};
}

HelperWickHintCard::HelperWickHintCard(HintPresenter::Hint hint, bool voiceDictationEnabled,
                                       HintPresenter::Actions actions, Scheduler& scheduler,
                                       HintCardKeys keys, QWidget* parent)
    : PWFloatingPanelBase({scheduler, Log::Category::app, Focus::neverTakesFocus, nullptr, 12,
                           FloatingWindowRole::notification},
                          parent),
      m_voiceDictationEnabled(voiceDictationEnabled) {
    const QString raw = rawValue(hint);
    setObjectName(QStringLiteral("helperwick_hint_") + raw);
    // An opaque dark card: without a compositor nothing translucent could show through anyway.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* logo = new QLabel(this);
    logo->setFixedSize(20, 20);
    logo->setAlignment(Qt::AlignCenter);
    logo->setText(QStringLiteral("<b style='color:white'>P</b>"));
    logo->setStyleSheet(QStringLiteral("background:#FF9F0A; border-radius:5px;"));
    logo->setAccessibleName(QString());
    header->addWidget(logo);
    QLabel* title = whiteLabel(QStringLiteral("Did you know?"), 14, QFont::DemiBold, this);
    title->setAccessibleName(title->text());
    header->addWidget(title);
    header->addStretch();
    layout->addLayout(header);

    if (hint == HintPresenter::Hint::voiceDictation) {
        auto* voice = new QVBoxLayout;
        voice->setSpacing(14);
        auto* cap = new KeyCap(keys.dictationKey, this);
        m_dictationKeyCap = cap;
        cap->setOpacity(voiceDictationEnabled ? 1.0 : 0.55);
        voice->addWidget(cap, 0, Qt::AlignHCenter);
        auto* toggleRow = new QWidget(this);
        toggleRow->setObjectName(QStringLiteral("helperwick_hint_voicedictation_toggle_row"));
        toggleRow->setAttribute(Qt::WA_StyledBackground);
        toggleRow->setStyleSheet(
            QStringLiteral("#helperwick_hint_voicedictation_toggle_row {"
                           " background: rgba(255,255,255,26); border-radius: 8px; }"));
        auto* rowLayout = new QHBoxLayout(toggleRow);
        rowLayout->setContentsMargins(12, 10, 12, 10);
        rowLayout->setSpacing(12);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(
            whiteLabel(QStringLiteral("Voice dictation"), 13, QFont::DemiBold, toggleRow));
        QLabel* sentence =
            whiteLabel(QStringLiteral("Hold %1 anywhere to dictate.").arg(keys.dictationKey), 12,
                       QFont::Normal, toggleRow);
        sentence->setWordWrap(true);
        sentence->setFixedWidth(288 - 24 - 12 - 36);
        text->addWidget(sentence);
        rowLayout->addLayout(text, 1);
        m_toggle = new PWToggle(m_voiceDictationEnabled, QStringLiteral("Voice dictation"),
                                PWToggle::defaultStyle(), toggleRow);
        m_toggle->setFocusPolicy(Qt::NoFocus);
        rowLayout->addWidget(m_toggle);
        voice->addWidget(toggleRow);
        layout->addLayout(voice);
        // The switch first, then the host hears of it.
        m_toggleNotifier = m_voiceDictationEnabled.addNotifier([this, cap, actions] {
            cap->setOpacity(m_voiceDictationEnabled.value() ? 1.0 : 0.55);
            if (actions.voiceToggled)
                actions.voiceToggled(m_voiceDictationEnabled.value());
        });
    } else {
        auto* shortcut = new QVBoxLayout;
        shortcut->setSpacing(10);
        auto* caps = new QHBoxLayout;
        caps->setSpacing(8);
        caps->addStretch();
        for (qsizetype i = 0; i < keys.hotkey.size(); ++i) {
            if (i > 0) {
                QLabel* plus = whiteLabel(QStringLiteral("+"), 15, QFont::DemiBold, this, 0.6);
                caps->addWidget(plus);
            }
            caps->addWidget(new KeyCap(keys.hotkey.at(i), this));
        }
        caps->addStretch();
        shortcut->addLayout(caps);
        QLabel* caption = textChip(keys.caption(), this, true);
        if (keys.desktopShortcut)
            caption->setFixedWidth(288);
        shortcut->addWidget(caption, 0, Qt::AlignHCenter);
        shortcut->addSpacing(6);
        auto* rows = new QVBoxLayout;
        rows->setSpacing(10);
        rows->addWidget(numberedRow(
            QStringLiteral("1"), QStringLiteral("With text selected"),
            QStringLiteral("Translate, fix grammar, save as a template, polish a reply."), this));
        rows->addWidget(numberedRow(QStringLiteral("2"), QStringLiteral("Nothing selected"),
                                    QStringLiteral("Search and paste any of your templates "
                                                   "instantly."),
                                    this));
        shortcut->addLayout(rows);
        layout->addLayout(shortcut);
    }

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    footer->addStretch();
    auto* gotIt = new QPushButton(QStringLiteral("Got it"), this);
    gotIt->setObjectName(QStringLiteral("helperwick_hint_") + raw + QStringLiteral("_gotit"));
    gotIt->setAccessibleName(QStringLiteral("Got it"));
    gotIt->setFocusPolicy(Qt::NoFocus);
    gotIt->setCursor(Qt::PointingHandCursor);
    gotIt->setStyleSheet(QStringLiteral(
        "QPushButton { background:#007AFF; color:white; font-size:12px; font-weight:600;"
        " border:none; border-radius:7px; padding:6px 14px; }"));
    connect(gotIt, &QPushButton::clicked, this, [actions] {
        if (actions.close)
            actions.close();
    });
    footer->addWidget(gotIt);
    layout->addLayout(footer);
    setFixedWidth(CardWidth);
    adjustSize();
}

qreal HelperWickHintCard::dictationKeyOpacity() const {
    return m_dictationKeyCap ? static_cast<KeyCap*>(m_dictationKeyCap)->opacity() : 1;
}

void HelperWickHintCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, QColor(0x26, 0x26, 0x29));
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
    auto* card = new HelperWickHintCard(hint, voiceDictationEnabled, actions, m_scheduler,
                                        m_keys ? m_keys() : HintCardKeys());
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
