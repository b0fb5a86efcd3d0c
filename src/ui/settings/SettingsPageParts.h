#pragma once

#include "kit/PWControl.h"

#include <QColor>
#include <QProperty>
#include <QPropertyNotifier>
#include <QVariant>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace penwick {

class PWDropdownPicker;
class PWToggle;
class SettingsWriteThrough;
enum class SettingsPreference;

// The flag a page's switch shows. The page mirrors its source into it with `show` (no edit is
// reported); any other write, a click or an assistive toggle, is the user's edit and goes to
// `onEdit`.
class SwitchBinding final : public QObject {
    Q_OBJECT
public:
    SwitchBinding(bool initial, std::function<void(bool)> onEdit, QObject* parent);
    void show(bool value);
    bool value() const { return m_flag.value(); }
    // A kit switch over this flag, labelled "Toggle".
    PWToggle* makeToggle(QWidget* parent = nullptr);

private:
    QProperty<bool> m_flag;
    QPropertyNotifier m_notifier;
    std::function<void(bool)> m_onEdit;
    bool m_showing = false;
};

// A dropdown over `options` whose every pick, the selected option too, runs `onPick`.
PWDropdownPicker* makeSettingsPicker(const QVariantList& options, const QVariant& selection,
                                     std::function<QString(const QVariant&)> label,
                                     std::function<void(const QVariant&)> onPick,
                                     QWidget* parent = nullptr);

// Controls over one write-through preference: they show its value as it changes and commit the
// user's edits.
PWToggle* makePreferenceSwitch(SettingsWriteThrough& preferences, SettingsPreference preference,
                               QWidget* parent = nullptr);
PWDropdownPicker* makePreferencePicker(SettingsWriteThrough& preferences,
                                       SettingsPreference preference, const QVariantList& options,
                                       std::function<QString(const QVariant&)> label,
                                       QWidget* parent = nullptr);

// A page's column of rows, each after a 1-px rule but the first. An item and its rule show and
// hide together.
class SettingsPageColumn final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPageColumn(QWidget* parent = nullptr);
    // Adds `row` (with a rule above it unless it is the column's first item); returns the
    // item to show or hide.
    QWidget* addItem(QWidget* row, bool ruleAbove = true);

private:
    QVBoxLayout* m_column;
};

// A card of a tab's card list: tinted icon, title, subtitle and a chevron; one button for
// assistive technologies ("<title>. <subtitle>", hint "Opens <title> settings").
class PWSettingsSectionCard final : public PWControl {
    Q_OBJECT
public:
    PWSettingsSectionCard(const QString& title, const QString& subtitle, const QString& iconAsset,
                          const QColor& iconTint, const QString& accessibilityID,
                          std::function<void()> action, QWidget* parent = nullptr);
    QString accessibleText() const override;
    QSize sizeHint() const override { return {560, 68}; }

protected:
    void onActivated() override;
    void paintEvent(QPaintEvent* event) override;
    qreal focusRingRadius() const override { return 12; }

private:
    QString m_title;
    QString m_subtitle;
    QString m_icon;
    QColor m_tint;
    std::function<void()> m_action;
};

// The options of a dropdown over stored strings, and their labels (a string not in the table
// shows as itself).
QVariantList settingsOptions(const QStringList& raws);
std::function<QString(const QVariant&)> settingsLabels(QList<std::pair<QString, QString>> table);

// A page of a tab: `content` at the top, the rest left empty.
QWidget* makeSettingsPage(QWidget* content);

// A heading and a line under it, as the placeholder pages show them.
QWidget* makeSettingsNote(const QString& title, const QString& body, QWidget* parent = nullptr);

// A text in the settings colours: `color` as "#RRGGBB".
QLabel* makeSettingsLabel(const QString& text, int pointSize, QFont::Weight weight,
                          const char* color, QWidget* parent = nullptr);

} // namespace penwick
