#include "app/LibraryOpening.h"

#include "logging/Log.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>

#include <utility>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::app;

QString choiceName(LibraryProblemChoice choice) {
    switch (choice) {
    case LibraryProblemChoice::quit:
        return QStringLiteral("quit");
    case LibraryProblemChoice::continueWithoutSaving:
        return QStringLiteral("continue_without_saving");
    case LibraryProblemChoice::startNewLibrary:
        break;
    }
    return QStringLiteral("start_new_library");
}

} // namespace

LibraryOpening::Ahead::Ahead(QString path)
    : m_path(std::move(path)), m_opened(std::async(std::launch::async, [path = m_path] {
          return WorkspaceManager::makeModelContainer(path);
      })) {}

OpenedStore LibraryOpening::Ahead::take() {
    return m_opened.get();
}

LibraryOpening LibraryOpening::open(const QString& path, const LibraryProblemPrompt& ask,
                                    const std::function<QDateTime()>& now) {
    return settle(path, WorkspaceManager::makeModelContainer(path), ask, now);
}

LibraryOpening LibraryOpening::open(Ahead& ahead, const LibraryProblemPrompt& ask,
                                    const std::function<QDateTime()>& now) {
    return settle(ahead.path(), ahead.take(), ask, now);
}

LibraryOpening LibraryOpening::settle(const QString& path, OpenedStore opened,
                                      const LibraryProblemPrompt& ask,
                                      const std::function<QDateTime()>& now) {
    LibraryOpening out{std::move(opened), false};
    while (out.store.problem) {
        const StoreOpenProblem problem = *out.store.problem;
        LibraryProblemChoice choice = ask(problem);
        // Only a damaged file is ever moved: one in use or unreadable would open again later.
        if (choice == LibraryProblemChoice::startNewLibrary && !problem.canStartNewLibrary())
            choice = LibraryProblemChoice::continueWithoutSaving;
        Log::info(kCategory, QStringLiteral("Library problem answered"),
                  {{QStringLiteral("choice"), choiceName(choice)}});
        switch (choice) {
        case LibraryProblemChoice::quit:
            out.quitRequested = true;
            return out;
        case LibraryProblemChoice::continueWithoutSaving:
            return out;
        case LibraryProblemChoice::startNewLibrary:
            break;
        }
        if (!WorkspaceManager::setAsideDamagedStore(path, now())) {
            out.store.problem = StoreOpenProblem{StoreOpenProblem::Kind::unreadable, path,
                                                 QStringLiteral("the file could not be moved")};
            continue;
        }
        out.store = WorkspaceManager::makeModelContainer(path);
    }
    return out;
}

LibraryProblemChoice askAboutLibraryProblem(const StoreOpenProblem& problem) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Penwick"), problem.title());
    box.setObjectName(QStringLiteral("library_problem"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(problem.explanation());
    QPushButton* startNew = nullptr;
    if (problem.canStartNewLibrary())
        startNew = box.addButton(QStringLiteral("Start New Library"), QMessageBox::AcceptRole);
    QPushButton* continuing =
        box.addButton(QStringLiteral("Continue Without Saving"), QMessageBox::DestructiveRole);
    QPushButton* quit = box.addButton(QStringLiteral("Quit Penwick"), QMessageBox::RejectRole);
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    box.exec();
    if (startNew && box.clickedButton() == startNew)
        return LibraryProblemChoice::startNewLibrary;
    if (box.clickedButton() == continuing)
        return LibraryProblemChoice::continueWithoutSaving;
    return LibraryProblemChoice::quit;
}

void showLibraryNotKeptBanner(QMainWindow& window, const QString& text) {
    auto* bar = new QToolBar(&window);
    bar->setObjectName(QStringLiteral("library_not_kept"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // The warning cannot be switched off from the window's context menu.
    bar->toggleViewAction()->setVisible(false);
    bar->setStyleSheet(QStringLiteral("QToolBar{background:#FFF4E5;border:none;"
                                      "border-bottom:1px solid #F5C98B;padding:6px 12px;}"));
    auto* label = new QLabel(text, bar);
    label->setObjectName(QStringLiteral("library_not_kept_text"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Across the window: a tool bar gives its widgets their size hint unless they expand.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setStyleSheet(QStringLiteral("color:#7A4100;font-size:12px;"));
    label->setAccessibleName(text);
    bar->addWidget(label);
    window.addToolBar(Qt::TopToolBarArea, bar);
}

} // namespace penwick
