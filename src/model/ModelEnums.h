#pragma once

#include "foundation/Error.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace penwick {

// The role of an account in an organization, ordered by rank: viewer < editor < admin < owner.
enum class MemberRole { viewer, editor, admin, owner };
// The cloud state of one synced record.
enum class SyncState { local, synced, pendingUpload, pendingDownload, conflict };
enum class InvitationStatus { pending, accepted, expired, revoked };
// The role of an account in a team. Its cases carry no rank, so it has no ordering operators.
enum class TeamRole { member, lead };
bool operator<(TeamRole, TeamRole) = delete;
bool operator>(TeamRole, TeamRole) = delete;
bool operator<=(TeamRole, TeamRole) = delete;
bool operator>=(TeamRole, TeamRole) = delete;

// Each enumeration is stored and encoded as the raw text of its case, never as its order.
template <typename E> struct RawValues;
template <> struct RawValues<MemberRole> {
    static constexpr std::array<const char*, 4> names{"viewer", "editor", "admin", "owner"};
};
template <> struct RawValues<SyncState> {
    static constexpr std::array<const char*, 5> names{"local", "synced", "pendingUpload",
                                                      "pendingDownload", "conflict"};
};
template <> struct RawValues<InvitationStatus> {
    static constexpr std::array<const char*, 4> names{"pending", "accepted", "expired", "revoked"};
};
template <> struct RawValues<TeamRole> {
    static constexpr std::array<const char*, 2> names{"member", "lead"};
};

// The functions below take only the model's own enumerations (those with RawValues), so they live
// beside the preference enumerations' functions of the same names in one translation unit.
template <typename E>
concept ModelEnum = requires {
    RawValues<E>::names;
};

template <ModelEnum E> QString rawValue(E value) {
    return QString::fromLatin1(RawValues<E>::names.at(std::size_t(value)));
}

// Exact, case-sensitive match of one raw text; anything else gives none.
template <ModelEnum E> std::optional<E> fromRawValue(QStringView text) {
    const auto& names = RawValues<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1String(names[i])) {
            return E(i);
        }
    }
    return std::nullopt;
}

// Every case in declaration order.
template <ModelEnum E> std::vector<E> allCases() {
    std::vector<E> out;
    for (std::size_t i = 0; i < RawValues<E>::names.size(); ++i) {
        out.push_back(E(i));
    }
    return out;
}

// A decoded value that does not fit its type: the data is corrupted.
class DecodingError : public Error {
public:
    enum Code { DataCorrupted = 1 };
    explicit DecodingError(QString detail);
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

template <typename E> QJsonValue encodeRawValue(E value) {
    return QJsonValue(rawValue(value));
}

template <typename E> E decodeRawValue(const QJsonValue& json) {
    if (json.isString()) {
        if (auto value = fromRawValue<E>(json.toString())) {
            return *value;
        }
    }
    throw DecodingError(QStringLiteral("not a raw value: ") + json.toVariant().toString());
}

inline size_t qHash(MemberRole value, size_t seed = 0) {
    return qHash(rawValue(value), seed);
}
inline size_t qHash(SyncState value, size_t seed = 0) {
    return qHash(rawValue(value), seed);
}
inline size_t qHash(InvitationStatus value, size_t seed = 0) {
    return qHash(rawValue(value), seed);
}
inline size_t qHash(TeamRole value, size_t seed = 0) {
    return qHash(rawValue(value), seed);
}

} // namespace penwick
