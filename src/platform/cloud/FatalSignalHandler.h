#pragma once

#include <QByteArray>

namespace penwick {

// A handler of fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) that writes a crash report
// before the process dies: a header, the latest snapshot handed over by the crash reporter (custom
// keys with the breadcrumb trail, recent log lines) and a backtrace. Everything the handler needs
// is prepared in advance so it only calls async-signal-safe functions.
namespace FatalSignalHandler {

// Installs the handler once; later calls only change the directory.
void install(const QByteArray& reportsDirectory);
// Replaces the text written into a crash report. Safe from any thread; cheap.
void setSnapshot(const QByteArray& text);
// Reports are written only while enabled.
void setEnabled(bool enabled);

} // namespace FatalSignalHandler

} // namespace penwick
