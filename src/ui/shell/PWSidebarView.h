#pragma once

#include "kit/PWControl.h"
#include "ui/shell/SidebarViewModel.h"

#include <QWidget>

namespace penwick {

class TeamSwitcherViewModel;
class PWTeamSwitcher;

// A destination row: icon, label, drawn active (EBEBED fill, semibold 1D1D1F) or not (3C3C43).
// The settings window draws its tab list with the same row.
class PWSidebarNavRow final : public PWControl {
    Q_OBJECT
public:
    PWSidebarNavRow(QString icon, QString label, QString accessibilityID,
                    QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    void setActive(bool active);
    bool isActive() const { return isSelected(); }
    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    qreal focusRingRadius() const override { return 8; }

private:
    QString m_icon;
    QString m_label;
};

// The Learn and Settings rows at the bottom: highlighted under the pointer, no active state.
class PWSidebarBottomRow final : public PWControl {
    Q_OBJECT
public:
    PWSidebarBottomRow(QString icon, QString label, QWidget* parent = nullptr);

    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    qreal focusRingRadius() const override { return 8; }

private:
    QString m_icon;
    QString m_label;
};

// The sidebar column, 180 wide: workspace switcher, divider, the destination rows, and Learn and
// Settings at the bottom. It writes the active destination and forwards the two requests through
// its view-model; it opens nothing itself.
class PWSidebarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 180;

    PWSidebarView(SidebarViewModel& model, TeamSwitcherViewModel& switcher,
                  QWidget* parent = nullptr);

    QList<PWSidebarNavRow*> navRows() const { return m_rows; }
    PWSidebarBottomRow* learnRow() const { return m_learn; }
    PWSidebarBottomRow* settingsRow() const { return m_settings; }
    PWTeamSwitcher* teamSwitcher() const { return m_switcher; }

    // Whether the Learn and Settings layers exist to be opened.
    void setBottomRowsAvailable(bool learn, bool settings);

    // The part its paint covers with its opaque fill, in its own coordinates: all but the
    // rounded leading corners.
    QRect opaqueArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    SidebarViewModel& m_model;
    QList<PWSidebarNavRow*> m_rows;
    PWSidebarBottomRow* m_learn = nullptr;
    PWSidebarBottomRow* m_settings = nullptr;
    PWTeamSwitcher* m_switcher = nullptr;
};

} // namespace penwick
