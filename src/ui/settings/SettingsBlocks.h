#pragma once

#include "kit/PWControl.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace penwick {

class PWElidedLabel;

// The badge letter of a display name: its first grapheme upper-cased, "U" without a name, and
// nothing for an empty name.
QString profileInitial(const std::optional<QString>& displayName);

// A round badge with the user's initial, or their picture once one is chosen.
class ProfileAvatar final : public QWidget {
    Q_OBJECT
public:
    ProfileAvatar(int diameter, QWidget* parent = nullptr);
    void setProfile(const std::optional<QString>& displayName, const QString& picturePath = {});
    const QString& initial() const { return m_initial; }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    QString m_initial;
    QPixmap m_picture;
};

// The titled card every dialog inside the settings window is shown in: a title bar with a
// close control, the caller's content and a footer band for the caller's buttons. 440 wide;
// the height follows the content: when rows come or go, `contentResized` asks the host to fit
// the card again. The backdrop and Escape belong to the host.
class PWSettingsModal final : public QWidget {
    Q_OBJECT
public:
    PWSettingsModal(const QString& title, std::function<void()> onDismiss, QWidget* content,
                    QWidget* footer, QWidget* parent = nullptr);

Q_SIGNALS:
    void contentResized();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The settings sidebar's entry of the Profile tab: avatar and display name ("Profile" without
// one), highlighted while the Profile tab is shown. Assistive technologies hear "Profile".
class PWSettingsProfileRow final : public PWControl {
    Q_OBJECT
public:
    explicit PWSettingsProfileRow(QWidget* parent = nullptr);
    void setDisplayName(const std::optional<QString>& name, const QString& picturePath = {});
    void setActive(bool active);
    QString shownName() const;
    QString accessibleText() const override { return QStringLiteral("Profile"); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    qreal focusRingRadius() const override { return 8; }

private:
    ProfileAvatar* m_avatar;
    PWElidedLabel* m_name;
    std::optional<QString> m_displayName;
};

// A settings row: title and subtitle on the left, a trailing control on the right. A row with
// an action is one button over its whole rectangle.
class SettingsRow final : public PWControl {
    Q_OBJECT
public:
    SettingsRow(const QString& title, const QString& subtitle, QWidget* trailing,
                std::function<void()> action = {}, QWidget* parent = nullptr);
    void setTitleColor(const QColor& color);
    QString accessibleText() const override { return m_title; }

protected:
    void onActivated() override;
    qreal focusRingRadius() const override { return 8; }

private:
    QString m_title;
    QLabel* m_titleLabel;
    std::function<void()> m_action;
};

// A trailing value with a chevron, as the clickable rows show it.
QWidget* makeValueWithChevron(QLabel* value, QWidget* parent = nullptr);

// A labelled one-line field spanning its container.
class SettingsTextField final : public QWidget {
    Q_OBJECT
public:
    SettingsTextField(const QString& label, const QString& placeholder, QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }

private:
    QLineEdit* m_edit;
};

// A section: rows stacked with a hairline rule between each two.
class SettingsSection final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(QWidget* parent = nullptr);
    void addRow(QWidget* row);

private:
    QVBoxLayout* m_column;
    int m_rows = 0;
};

} // namespace penwick
