#include "app/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>

namespace penwick {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Penwick"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/penwick.svg")));
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    auto* placeholder = new QLabel(QStringLiteral("Penwick"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);

    auto* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    auto* quit = fileMenu->addAction(QStringLiteral("Quit Penwick"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence::Quit);
}

} // namespace penwick
