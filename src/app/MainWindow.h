#pragma once

#include <QMainWindow>

namespace penwick {

// The one main window: 1120×720 by default, never smaller than 880×480.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1120, 720};
    static constexpr QSize kMinimumSize{880, 480};

    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace penwick
