#pragma once

#include <QSet>
#include <QString>

namespace penwick {

// What the process keeps resident while it waits in the background, and ways to hand memory it
// no longer uses back to the system.
namespace ResidentMemory {

// The paths of the files mapped into the process now (its libraries among them).
QSet<QString> mappedFiles();

// Hands back the pages that malloc keeps after frees, in the middle of the heap as at its end.
void trimHeap();

// Lets go of the process's pages of `files` that it never wrote: read-only mappings without a
// private copy of any page. They stay in the system's file cache and come back on their next
// touch; a page the process wrote (a library's relocated data) is never dropped, as its content
// exists nowhere else. Returns the bytes that were resident in the mappings it let go.
qint64 dropUnwrittenPages(const QSet<QString>& files);

// For the background after the program's windows closed: lets go of the unwritten pages of every
// file mapped (the program's and its libraries' code among them; what the background runs comes
// back from the file cache at its next touch) and trims the heap. Returns the bytes let go.
qint64 releaseIdlePages();

// The files a part of the program brought in: those mapped when release() runs that were not
// mapped when this was made. release() lets go of their unwritten pages and trims the heap, for a
// part (the web engine) whose code stays loaded when it stops.
class MappedSince {
public:
    MappedSince();
    // Returns the bytes let go, as dropUnwrittenPages().
    qint64 release() const;

private:
    QSet<QString> m_before;
};

} // namespace ResidentMemory

} // namespace penwick
