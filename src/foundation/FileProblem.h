#pragma once

#include <QString>

namespace penwick {

// Why one of the user's own files (settings, logs, account files, the library) could not be
// read or written, told in the words of its cause with what to do: a full disk, a read-only
// disk, no right to write there, a folder or file in the way, a damaged file. Written for the
// notices and messages the user reads; the system's own words go to the log.
struct FileProblem {
    enum class Cause {
        diskFull,
        readOnlyDisk,
        notWritable,
        folderInTheWay,
        fileInTheWay,
        damaged,
        other
    };

    Cause cause = Cause::other;
    // The file or folder the cause concerns.
    QString path;
    // The system's words, for `other`.
    QString detail;

    // From the system's error number (errno) of a failed write of `path`; where it does not say
    // (0, or a library's message only), the disk and the folders on the way are looked at.
    static FileProblem ofWrite(const QString& path, int error = 0, const QString& detail = {});

    // "The disk is full." and the like: the cause, then what to do, as sentences.
    QString sentence() const;
};

} // namespace penwick
