#include "ui/settings/SettingsPageParts.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "kit/PWDropdownPicker.h"
#include "kit/PWToggle.h"
#include "ui/settings/SettingsWriteThrough.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace penwick {

namespace {

QColor hex(const char* value) {
    return QColor(QLatin1String(value));
}

} // namespace

QLabel* makeSettingsLabel(const QString& text, int pointSize, QFont::Weight weight,
                          const char* color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Tokens::font(pointSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hex(color));
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    return label;
}

SwitchBinding::SwitchBinding(bool initial, std::function<void(bool)> onEdit, QObject* parent)
    : QObject(parent), m_flag(initial), m_onEdit(std::move(onEdit)) {
    m_notifier = m_flag.addNotifier([this] {
        if (!m_showing && m_onEdit) {
            m_onEdit(m_flag.value());
        }
    });
}

void SwitchBinding::show(bool value) {
    m_showing = true;
    m_flag = value;
    m_showing = false;
}

PWToggle* SwitchBinding::makeToggle(QWidget* parent) {
    return new PWToggle(m_flag, QStringLiteral("Toggle"), PWToggle::defaultStyle(), parent);
}

PWDropdownPicker* makeSettingsPicker(const QVariantList& options, const QVariant& selection,
                                     std::function<QString(const QVariant&)> label,
                                     std::function<void(const QVariant&)> onPick, QWidget* parent) {
    auto* picker =
        new PWDropdownPicker(options, selection, std::move(label), QStringLiteral("Select…"),
                             PWDropdownPicker::defaultStyle(), parent);
    QObject::connect(picker, &PWDropdownPicker::picked, picker,
                     [onPick = std::move(onPick)](const QVariant& option) { onPick(option); });
    return picker;
}

PWToggle* makePreferenceSwitch(SettingsWriteThrough& preferences, SettingsPreference preference,
                               QWidget* parent) {
    auto* binding = new SwitchBinding(
        preferences.isOn(preference),
        [target = QPointer<SettingsWriteThrough>(&preferences), preference](bool on) {
            if (target) {
                target->commit(preference, on);
            }
        },
        nullptr);
    PWToggle* toggle = binding->makeToggle(parent);
    binding->setParent(toggle);
    QObject::connect(&preferences, &SettingsWriteThrough::valueChanged, binding,
                     [binding, &preferences, preference](SettingsPreference changed) {
                         if (changed == preference) {
                             binding->show(preferences.isOn(preference));
                         }
                     });
    return toggle;
}

PWDropdownPicker* makePreferencePicker(SettingsWriteThrough& preferences,
                                       SettingsPreference preference, const QVariantList& options,
                                       std::function<QString(const QVariant&)> label,
                                       QWidget* parent) {
    auto* picker = makeSettingsPicker(
        options, preferences.value(preference), std::move(label),
        [target = QPointer<SettingsWriteThrough>(&preferences), preference](const QVariant& v) {
            if (target) {
                target->commit(preference, v);
            }
        },
        parent);
    QObject::connect(&preferences, &SettingsWriteThrough::valueChanged, picker,
                     [picker, &preferences, preference](SettingsPreference changed) {
                         if (changed == preference) {
                             picker->setSelection(preferences.value(preference));
                         }
                     });
    return picker;
}

SettingsPageColumn::SettingsPageColumn(QWidget* parent) : QWidget(parent) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

QWidget* SettingsPageColumn::addItem(QWidget* row, bool ruleAbove) {
    auto* item = new QWidget(this);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (ruleAbove) {
        auto* line = new QWidget(item);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, hex("#F0F0F0"));
        line->setPalette(palette);
        column->addWidget(line);
    }
    row->setParent(item);
    column->addWidget(row);
    m_column->addWidget(item);
    return item;
}

PWSettingsSectionCard::PWSettingsSectionCard(const QString& title, const QString& subtitle,
                                             const QString& iconAsset, const QColor& iconTint,
                                             const QString& accessibilityID,
                                             std::function<void()> action, QWidget* parent)
    : PWControl(parent), m_title(title), m_subtitle(subtitle), m_icon(iconAsset), m_tint(iconTint),
      m_action(std::move(action)) {
    setAccessibleRole(QAccessible::Button);
    setIdentifier(accessibilityID);
    setAccessibleDescription(QStringLiteral("Opens ") + title + QStringLiteral(" settings"));
    setMinimumHeight(68);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString PWSettingsSectionCard::accessibleText() const {
    return m_title + QStringLiteral(". ") + m_subtitle;
}

void PWSettingsSectionCard::onActivated() {
    if (m_action) {
        m_action();
    }
    PWControl::onActivated();
}

void PWSettingsSectionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(frame, 12, 12);
    painter.fillPath(card, hasState(State::Hovered) ? hex("#F7F7F9") : QColor(Qt::white));
    painter.setPen(QPen(hex("#E5E5EA"), 1));
    painter.drawPath(card);

    const QRectF tile(16, (height() - 36) / 2.0, 36, 36);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 9, 9);
    QColor wash = m_tint;
    wash.setAlphaF(0.14);
    painter.fillPath(tilePath, wash);
    // An application resource (":/…") or a kit icon name.
    if (m_icon.startsWith(QLatin1String(":/"))) {
        KitIcons::paint(painter, tile.adjusted(8, 8, -8, -8), m_icon, m_tint);
    } else {
        KitIcons::paintNamed(painter, tile.adjusted(9, 9, -9, -9), m_icon, m_tint, QFont::Medium);
    }

    const qreal textLeft = tile.right() + 14;
    const qreal textWidth = width() - textLeft - 40;
    painter.setPen(hex("#1D1D1F"));
    painter.setFont(Tokens::font(14, QFont::DemiBold));
    painter.drawText(QRectF(textLeft, height() / 2.0 - 20, textWidth, 20),
                     Qt::AlignLeft | Qt::AlignBottom, m_title);
    painter.setPen(hex("#6E6E73"));
    painter.setFont(Tokens::font(12, QFont::Normal));
    const QString subtitle =
        painter.fontMetrics().elidedText(m_subtitle, Qt::ElideRight, int(textWidth));
    painter.drawText(QRectF(textLeft, height() / 2.0 + 2, textWidth, 18),
                     Qt::AlignLeft | Qt::AlignTop, subtitle);

    KitIcons::paintNamed(painter, QRectF(width() - 32, height() / 2.0 - 7, 14, 14),
                         u"Icons/lucide-chevron-right", hex("#8E8E93"));
    paintFocusRing(painter);
}

QVariantList settingsOptions(const QStringList& raws) {
    QVariantList options;
    for (const QString& raw : raws) {
        options.append(raw);
    }
    return options;
}

std::function<QString(const QVariant&)> settingsLabels(QList<std::pair<QString, QString>> table) {
    return [table = std::move(table)](const QVariant& value) {
        for (const auto& [raw, label] : table) {
            if (raw == value.toString()) {
                return label;
            }
        }
        return value.toString();
    };
}

QWidget* makeSettingsPage(QWidget* content) {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(content);
    column->addStretch(1);
    return page;
}

QWidget* makeSettingsNote(const QString& title, const QString& body, QWidget* parent) {
    auto* note = new QWidget(parent);
    auto* column = new QVBoxLayout(note);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(4);
    column->addWidget(makeSettingsLabel(title, 13, QFont::DemiBold, "#1D1D1F", note));
    auto* text = makeSettingsLabel(body, 12, QFont::Normal, "#6E6E73", note);
    text->setWordWrap(true);
    column->addWidget(text);
    return note;
}

} // namespace penwick
