#pragma once

#include "platform/log/SystemLog.h"

#include <QMap>
#include <QString>
#include <QStringView>

#include <exception>
#include <functional>
#include <optional>

namespace penwick {

class Clock;

// The error carried by a log line: what the crash reporter records and what the analytics error
// event describes. Built implicitly from any exception, so callers can pass what they caught.
class LogError {
public:
    LogError(QString domain, qint64 code, QString description);
    // A penwick::Error keeps its domain, code and user message; any other exception is described
    // by its type name, code 0 and what().
    LogError(const std::exception& error); // NOLINT(google-explicit-constructor)
    // The error held by `error`, or nothing when it holds no std::exception.
    static std::optional<LogError> fromException(const std::exception_ptr& error);

    const QString& domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    const QString& description() const { return m_description; }

    bool operator==(const LogError&) const = default;

private:
    QString m_domain;
    qint64 m_code = 0;
    QString m_description;
};

// Categorised logging: one call writes a line to the system log and, through the hook slots the
// telemetry start-up fills, feeds the crash reporter, breadcrumbs and analytics. Callable from any
// thread; never fails, never waits on anything but a short lock.
//
// Lines are exported and copied into crash reports, so they carry no user content: no typed or
// captured text, names or addresses, and identifiers of stored items only as their digests. AI
// lines hold keys and lengths only. A private detail the sign-in code must mention goes through
// logger(category).writeWithPrivateDetail(), which never writes it out.
class Log {
public:
    Log() = delete;

    enum class Level { debug, info, warning, error, fault };

    enum class Category {
        auth,
        org,
        invite,
        firestore,
        encryption,
        keychain,
        sync,
        workspace,
        audit,
        network,
        hotkey,
        accessibility,
        textCapture,
        ui,
        editor,
        helperWick,
        settings,
        app,
        snippets,
        translation,
        ai,
        infoBar,
        crashReporting,
        analytics,
        voice,
    };
    static constexpr int kCategoryCount = 25;

    using Metadata = QMap<QString, QString>;

    static QString subsystem() { return QStringLiteral("com.vantu.penwick"); }

    // Writes one line. Metadata is appended to the system-log text only, as " {k=v, ...}" with the
    // keys in code-point order; hooks and breadcrumbs get the bare message.
    static void log(Level level, Category category, const QString& message,
                    const std::optional<LogError>& error = std::nullopt,
                    const std::optional<Metadata>& metadata = std::nullopt);

    // Shorthands; an empty metadata map counts as none.
    static void debug(Category category, const QString& message, const Metadata& metadata = {});
    static void info(Category category, const QString& message, const Metadata& metadata = {});
    static void warning(Category category, const QString& message, const Metadata& metadata = {});
    static void error(Category category, const QString& message, const Metadata& metadata = {});
    static void error(Category category, const QString& message, const LogError& error,
                      const Metadata& metadata = {});
    static void fault(Category category, const QString& message, const Metadata& metadata = {});
    static void fault(Category category, const QString& message, const LogError& error,
                      const Metadata& metadata = {});

    // The cached system logger of a category. Sign-in code writes its lines with a private detail
    // through it directly (writeWithPrivateDetail), reaching no hook and no breadcrumb.
    static SystemLogger logger(Category category);

    static QString categoryName(Category category);
    static std::optional<Category> categoryFromName(QStringView name);
    static LogType systemLogType(Level level);
    // The system-log text of a line: the message plus the metadata suffix.
    static QString composeText(const QString& message, const std::optional<Metadata>& metadata);

    // The export of the last 24 hours before `clock`'s now of this process's lines (see
    // LogExporter).
    static QString exportRecentLogs(const Clock& clock);

    // Hook slots: empty until the telemetry start-up fills them. Each can be read, replaced or
    // emptied at any time from any thread; replacing releases the previous callable.
    using CrashLogHook = std::function<void(const QString& line)>;
    using ErrorHook = std::function<void(const QString& category, const QString& message,
                                         const std::optional<LogError>& error,
                                         const std::optional<Metadata>& metadata)>;

    static void setCrashLogHook(CrashLogHook hook);
    static CrashLogHook crashLogHook();
    static void setErrorHook(ErrorHook hook);
    static ErrorHook errorHook();
    static void setAnalyticsErrorHook(ErrorHook hook);
    static ErrorHook analyticsErrorHook();

    // Calls the crash-log hook with `line` when one is installed.
    static void forwardToCrashLog(const QString& line);
};

// "true" or "false", as log metadata and analytics values write Booleans.
inline QString booleanText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace penwick
