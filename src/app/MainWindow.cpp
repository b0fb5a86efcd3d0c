#include "app/MainWindow.h"

#include <QLabel>

namespace penwick {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Penwick"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/penwick.svg")));
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    auto* placeholder = new QLabel(QStringLiteral("Penwick"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}

} // namespace penwick
