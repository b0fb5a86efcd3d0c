#pragma once

#include "model/WorkspaceManager.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <future>

class QMainWindow;
class QWidget;

namespace penwick {

// What the person at the computer chose when the library could not be opened.
enum class LibraryProblemChoice { quit, continueWithoutSaving, startNewLibrary };
using LibraryProblemPrompt = std::function<LibraryProblemChoice(const StoreOpenProblem&)>;

// Opens the library at start. When the file cannot be opened the user is asked at once, before
// anything is shown as saved: start a new library (a damaged file is set aside, never
// overwritten), continue on a temporary library that keeps nothing, or quit. A new library that
// cannot be made is asked about again.
struct LibraryOpening {
    OpenedStore store;
    // The user chose to quit: the program ends before it shows anything.
    bool quitRequested = false;

    // The file opened on a thread of its own from construction on, while the caller does other
    // work; open() takes the result over (waiting for it if need be) and asks about a problem
    // on the caller's thread, as it does for a file it opens itself.
    class Ahead {
    public:
        explicit Ahead(QString path);
        const QString& path() const { return m_path; }
        OpenedStore take();

    private:
        QString m_path;
        std::future<OpenedStore> m_opened;
    };

    static LibraryOpening open(const QString& path, const LibraryProblemPrompt& ask,
                               const std::function<QDateTime()>& now);
    static LibraryOpening open(Ahead& ahead, const LibraryProblemPrompt& ask,
                               const std::function<QDateTime()>& now);

private:
    static LibraryOpening settle(const QString& path, OpenedStore opened,
                                 const LibraryProblemPrompt& ask,
                                 const std::function<QDateTime()>& now);
};

// The question as a dialog over no window (the main window does not exist yet).
LibraryProblemChoice askAboutLibraryProblem(const StoreOpenProblem& problem);

// A strip across the top of the main window saying that nothing of this session is kept. It
// stays for as long as the window is open.
void showLibraryNotKeptBanner(QMainWindow& window, const QString& text);

} // namespace penwick
