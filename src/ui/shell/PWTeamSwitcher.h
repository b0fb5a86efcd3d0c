#pragma once

#include "ui/design/PWControl.h"

#include <QWidget>

namespace penwick {

class TeamSwitcherViewModel;

// One workspace row of the switcher.
class PWTeamSwitcherRow final : public PWControl {
    Q_OBJECT
public:
    PWTeamSwitcherRow(QString icon, QString name, QWidget* parent = nullptr);
    QString accessibleText() const override { return m_name; }
    QSize sizeHint() const override { return {150, 28}; }
    const QString& name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;
    qreal focusRingRadius() const override { return 7; }

private:
    QString m_icon;
    QString m_name;
};

// The workspace chooser: one row per displayed workspace in a column, the current one on the
// dark capsule. Rebuilt from its view-model whenever the workspaces or the current one change.
class PWTeamSwitcher final : public QWidget {
    Q_OBJECT
public:
    explicit PWTeamSwitcher(TeamSwitcherViewModel& model, QWidget* parent = nullptr);

    QList<PWTeamSwitcherRow*> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    TeamSwitcherViewModel& m_model;
    QList<PWTeamSwitcherRow*> m_rows;
};

} // namespace penwick
