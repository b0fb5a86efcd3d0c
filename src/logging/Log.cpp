#include "logging/Log.h"

#include "foundation/Error.h"
#include "logging/BreadcrumbService.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace penwick {

namespace {

// A hook slot read by every logging thread: a whole callable is swapped in atomically, and a
// reader keeps the one it loaded alive while it runs even if the slot is replaced meanwhile.
template <typename Fn> class HookSlot {
public:
    void set(Fn fn) {
        std::shared_ptr<const Fn> next;
        if (fn)
            next = std::make_shared<const Fn>(std::move(fn));
        m_slot.store(std::move(next));
    }
    std::shared_ptr<const Fn> load() const { return m_slot.load(); }
    Fn get() const {
        auto current = load();
        return current ? *current : Fn{};
    }

private:
    std::atomic<std::shared_ptr<const Fn>> m_slot;
};

// Deliberately never destroyed: threads may log while the process exits.
HookSlot<Log::CrashLogHook>& crashLogSlot() {
    static auto* slot = new HookSlot<Log::CrashLogHook>();
    return *slot;
}
HookSlot<Log::ErrorHook>& errorSlot() {
    static auto* slot = new HookSlot<Log::ErrorHook>();
    return *slot;
}
HookSlot<Log::ErrorHook>& analyticsErrorSlot() {
    static auto* slot = new HookSlot<Log::ErrorHook>();
    return *slot;
}

struct LoggerCache {
    std::mutex mutex;
    std::array<std::optional<SystemLogger>, Log::kCategoryCount> loggers;
};
LoggerCache& loggerCache() {
    static auto* cache = new LoggerCache();
    return *cache;
}

constexpr std::array<const char*, Log::kCategoryCount> kCategoryNames = {
    "auth",        "org",         "invite", "firestore",  "encryption",     "keychain",
    "sync",        "workspace",   "audit",  "network",    "hotkey",         "accessibility",
    "textCapture", "ui",          "editor", "helperWick", "settings",       "app",
    "snippets",    "translation", "ai",     "infoBar",    "crashReporting", "analytics",
    "voice",
};

bool hasSurrogate(const QString& text) {
    for (QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

// QMap orders keys by UTF-16 code unit, which agrees with code-point order unless a key holds a
// character outside the basic plane.
QStringList keysInCodePointOrder(const Log::Metadata& metadata) {
    QStringList keys = metadata.keys();
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return keys;
}

QString demangledTypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString result = QString::fromUtf8(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

} // namespace

LogError::LogError(QString domain, qint64 code, QString description)
    : m_domain(std::move(domain)), m_code(code), m_description(std::move(description)) {}

LogError::LogError(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        m_domain = own->domain();
        m_code = own->code();
        m_description = own->userMessage();
    } else {
        m_domain = demangledTypeName(typeid(error));
        m_description = QString::fromUtf8(error.what());
    }
}

std::optional<LogError> LogError::fromException(const std::exception_ptr& error) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return LogError(e);
    } catch (...) {
        return std::nullopt;
    }
}

QString Log::categoryName(Category category) {
    return QString::fromLatin1(kCategoryNames[static_cast<std::size_t>(category)]);
}

std::optional<Log::Category> Log::categoryFromName(QStringView name) {
    for (std::size_t i = 0; i < kCategoryNames.size(); ++i) {
        if (name == QLatin1String(kCategoryNames[i]))
            return static_cast<Category>(i);
    }
    return std::nullopt;
}

LogType Log::systemLogType(Level level) {
    switch (level) {
    case Level::debug:
        return LogType::debug;
    case Level::info:
        return LogType::info;
    case Level::warning:
        return LogType::notice;
    case Level::error:
        return LogType::error;
    case Level::fault:
        return LogType::fault;
    }
    return LogType::info;
}

SystemLogger Log::logger(Category category) {
    LoggerCache& cache = loggerCache();
    std::lock_guard lock(cache.mutex);
    auto& slot = cache.loggers[static_cast<std::size_t>(category)];
    if (!slot)
        slot.emplace(subsystem(), categoryName(category));
    return *slot;
}

QString Log::composeText(const QString& message, const std::optional<Metadata>& metadata) {
    if (!metadata || metadata->isEmpty())
        return message;
    qsizetype length = message.size() + 3;
    bool needsResort = false;
    for (auto it = metadata->cbegin(); it != metadata->cend(); ++it) {
        length += it.key().size() + it.value().size() + 3;
        needsResort = needsResort || hasSurrogate(it.key());
    }
    QString text;
    text.reserve(length);
    text += message;
    text += QStringLiteral(" {");
    const auto appendPair = [&text](const QString& key, const QString& value, bool first) {
        if (!first)
            text += QStringLiteral(", ");
        text += key;
        text += QLatin1Char('=');
        text += value;
    };
    if (needsResort) {
        bool first = true;
        for (const QString& key : keysInCodePointOrder(*metadata)) {
            appendPair(key, metadata->value(key), first);
            first = false;
        }
    } else {
        for (auto it = metadata->cbegin(); it != metadata->cend(); ++it)
            appendPair(it.key(), it.value(), it == metadata->cbegin());
    }
    text += QLatin1Char('}');
    return text;
}

void Log::log(Level level, Category category, const QString& message,
              const std::optional<LogError>& error, const std::optional<Metadata>& metadata) {
    const SystemLogger systemLogger = logger(category);
    const LogType type = systemLogType(level);
    if (systemLogger.isEnabled(type))
        systemLogger.write(type, composeText(message, metadata));

    switch (level) {
    case Level::debug:
        return;
    case Level::info:
    case Level::warning: {
        const QString name = systemLogger.category();
        if (auto hook = crashLogSlot().load())
            (*hook)(QLatin1Char('[') + name + QStringLiteral("] ") + message);
        BreadcrumbService::shared().add(message, BreadcrumbService::BreadcrumbType::state, name);
        return;
    }
    case Level::error:
    case Level::fault: {
        const QString name = systemLogger.category();
        if (auto hook = errorSlot().load())
            (*hook)(name, message, error, metadata);
        if (auto hook = analyticsErrorSlot().load())
            (*hook)(name, message, error, metadata);
        return;
    }
    }
}

namespace {
std::optional<Log::Metadata> orNothing(const Log::Metadata& metadata) {
    if (metadata.isEmpty())
        return std::nullopt;
    return metadata;
}
} // namespace

void Log::debug(Category category, const QString& message, const Metadata& metadata) {
    log(Level::debug, category, message, std::nullopt, orNothing(metadata));
}
void Log::info(Category category, const QString& message, const Metadata& metadata) {
    log(Level::info, category, message, std::nullopt, orNothing(metadata));
}
void Log::warning(Category category, const QString& message, const Metadata& metadata) {
    log(Level::warning, category, message, std::nullopt, orNothing(metadata));
}
void Log::error(Category category, const QString& message, const Metadata& metadata) {
    log(Level::error, category, message, std::nullopt, orNothing(metadata));
}
void Log::error(Category category, const QString& message, const LogError& error,
                const Metadata& metadata) {
    log(Level::error, category, message, error, orNothing(metadata));
}
void Log::fault(Category category, const QString& message, const Metadata& metadata) {
    log(Level::fault, category, message, std::nullopt, orNothing(metadata));
}
void Log::fault(Category category, const QString& message, const LogError& error,
                const Metadata& metadata) {
    log(Level::fault, category, message, error, orNothing(metadata));
}

void Log::setCrashLogHook(CrashLogHook hook) {
    crashLogSlot().set(std::move(hook));
}
Log::CrashLogHook Log::crashLogHook() {
    return crashLogSlot().get();
}
void Log::setErrorHook(ErrorHook hook) {
    errorSlot().set(std::move(hook));
}
Log::ErrorHook Log::errorHook() {
    return errorSlot().get();
}
void Log::setAnalyticsErrorHook(ErrorHook hook) {
    analyticsErrorSlot().set(std::move(hook));
}
Log::ErrorHook Log::analyticsErrorHook() {
    return analyticsErrorSlot().get();
}

void Log::forwardToCrashLog(const QString& line) {
    if (auto hook = crashLogSlot().load())
        (*hook)(line);
}

} // namespace penwick
