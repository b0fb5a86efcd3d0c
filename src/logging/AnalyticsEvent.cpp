#include "logging/AnalyticsEvent.h"

#include <QTextBoundaryFinder>

#include <array>

namespace penwick {

namespace {

constexpr int kErrorMessageLimit = 200;
constexpr int kErrorDomainLimit = 80;
constexpr int kErrorDescriptionLimit = 500;

#define PENWICK_ANALYTICS_NAME(c, n) n,
#define PENWICK_ANALYTICS_NOTHING(...)
constexpr std::array<const char*, AnalyticsEvent::kEventCount> kEventNames = {
    PENWICK_ANALYTICS_CATALOGUE(PENWICK_ANALYTICS_NAME, PENWICK_ANALYTICS_NOTHING,
                                PENWICK_ANALYTICS_NOTHING, PENWICK_ANALYTICS_NAME)};
#undef PENWICK_ANALYTICS_NAME

void put(QVariantMap& map, const char* key, const QString& value) {
    map.insert(QLatin1String(key), value);
}
void put(QVariantMap& map, const char* key, qint64 value) {
    map.insert(QLatin1String(key), value);
}
void put(QVariantMap& map, const char* key, bool value) {
    map.insert(QLatin1String(key), value);
}
template <typename T> void put(QVariantMap& map, const char* key, const std::optional<T>& value) {
    if (value)
        put(map, key, *value);
}

namespace analytics_properties {
using namespace ::penwick::analytics;
#define PENWICK_ANALYTICS_OPEN(c, n) [[maybe_unused]] void append(const c& p, QVariantMap& map) {
#define PENWICK_ANALYTICS_PUT(c, type, label, key) put(map, key, p.label);
#define PENWICK_ANALYTICS_CLOSE(c) }
PENWICK_ANALYTICS_CATALOGUE(PENWICK_ANALYTICS_OPEN, PENWICK_ANALYTICS_PUT, PENWICK_ANALYTICS_CLOSE,
                            PENWICK_ANALYTICS_NOTHING)
#undef PENWICK_ANALYTICS_OPEN
#undef PENWICK_ANALYTICS_PUT
#undef PENWICK_ANALYTICS_CLOSE
} // namespace analytics_properties

bool hasPayload(AnalyticsEvent::Kind kind) {
    switch (kind) {
#define PENWICK_ANALYTICS_WITH(c, n)                                                               \
    case AnalyticsEvent::Kind::c:                                                                  \
        return true;
#define PENWICK_ANALYTICS_WITHOUT(c, n)                                                            \
    case AnalyticsEvent::Kind::c:                                                                  \
        return false;
        PENWICK_ANALYTICS_CATALOGUE(PENWICK_ANALYTICS_WITH, PENWICK_ANALYTICS_NOTHING,
                                    PENWICK_ANALYTICS_NOTHING, PENWICK_ANALYTICS_WITHOUT)
#undef PENWICK_ANALYTICS_WITH
#undef PENWICK_ANALYTICS_WITHOUT
    }
    return false;
}

} // namespace

QString AnalyticsEvent::eventName() const {
    return QString::fromLatin1(kEventNames[static_cast<std::size_t>(m_payload.index())]);
}

std::optional<QVariantMap> AnalyticsEvent::properties() const {
    if (!hasPayload(kind()))
        return std::nullopt;
    QVariantMap map;
    std::visit(
        [&map](const auto& payload) {
            if constexpr (requires { analytics_properties::append(payload, map); })
                analytics_properties::append(payload, map);
        },
        m_payload);
    return map;
}

const std::vector<AnalyticsEvent::EventSpec>& AnalyticsEvent::catalogue() {
    static const std::vector<EventSpec> table = [] {
        std::vector<EventSpec> specs;
#define PENWICK_ANALYTICS_SPEC(c, n) specs.push_back({Kind::c, #c, n, true, {}});
#define PENWICK_ANALYTICS_SPEC_FIELD(c, type, label, key)                                          \
    specs.back().fields.push_back({#label, key, FieldType::type});
#define PENWICK_ANALYTICS_SPEC_BARE(c, n) specs.push_back({Kind::c, #c, n, false, {}});
        PENWICK_ANALYTICS_CATALOGUE(PENWICK_ANALYTICS_SPEC, PENWICK_ANALYTICS_SPEC_FIELD,
                                    PENWICK_ANALYTICS_NOTHING, PENWICK_ANALYTICS_SPEC_BARE)
#undef PENWICK_ANALYTICS_SPEC
#undef PENWICK_ANALYTICS_SPEC_FIELD
#undef PENWICK_ANALYTICS_SPEC_BARE
        return specs;
    }();
    return table;
}

QString firstGraphemes(const QString& text, int count) {
    if (count <= 0)
        return QString();
    if (text.size() <= count)
        return text; // Never more graphemes than code units.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

AnalyticsEvent AnalyticsEvent::errorOccurred(const QString& category, const QString& message,
                                             const std::optional<LogError>& error,
                                             const std::optional<Log::Metadata>& metadata) {
    analytics::errorOccurred payload;
    payload.errorDomain = category;
    payload.errorMessage = firstGraphemes(message, kErrorMessageLimit);
    payload.isUserFacing =
        metadata && metadata->value(QStringLiteral("user_facing")) == QStringLiteral("true");
    if (error) {
        payload.errorType = firstGraphemes(error->domain(), kErrorDomainLimit) + QLatin1Char('#') +
                            QString::number(error->code());
        payload.errorDescription = firstGraphemes(error->description(), kErrorDescriptionLimit);
    }
    if (metadata) {
        if (metadata->contains(QStringLiteral("feature")))
            payload.featureName = metadata->value(QStringLiteral("feature"));
        else if (metadata->contains(QStringLiteral("feature_name")))
            payload.featureName = metadata->value(QStringLiteral("feature_name"));
        if (metadata->contains(QStringLiteral("stage")))
            payload.stage = metadata->value(QStringLiteral("stage"));
    }
    return AnalyticsEvent(std::move(payload));
}

} // namespace penwick
