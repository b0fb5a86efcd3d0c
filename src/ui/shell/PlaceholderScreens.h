#pragma once

#include <QWidget>

namespace penwick {

// The screens of destinations not offered yet: a gradient badge with a white icon, a bold title
// and a centred explainer, in the middle of the content panel. No inputs, no state, nothing to
// click.
class PlaybookScreenView final : public QWidget {
    Q_OBJECT
public:
    explicit PlaybookScreenView(QWidget* parent = nullptr);
};

class ToolsScreenView final : public QWidget {
    Q_OBJECT
public:
    explicit ToolsScreenView(QWidget* parent = nullptr);
};

// Shown instead of every destination while the team placeholder workspace is current.
class TeamComingSoonView final : public QWidget {
    Q_OBJECT
public:
    explicit TeamComingSoonView(QWidget* parent = nullptr);
};

} // namespace penwick
