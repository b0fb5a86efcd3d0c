#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace penwick {

// A condition on one attribute. Values are compared as stored; an invalid QVariant stands for
// none, so `equal("orgId", QVariant())` selects the records without an organization.
struct Predicate {
    enum class Op { Equal, NotEqual, IsNull, IsNotNull, In };

    static Predicate equal(QString property, QVariant value) {
        return {std::move(property), Op::Equal, std::move(value)};
    }
    static Predicate notEqual(QString property, QVariant value) {
        return {std::move(property), Op::NotEqual, std::move(value)};
    }
    static Predicate isNull(QString property) { return {std::move(property), Op::IsNull, {}}; }
    static Predicate isNotNull(QString property) {
        return {std::move(property), Op::IsNotNull, {}};
    }
    // Equal to any of `values`, read in one pass however many there are. A none among them
    // matches nothing (isNull() selects those), and no values select no record.
    static Predicate in(QString property, QVariantList values) {
        return {std::move(property), Op::In, {}, std::move(values)};
    }

    QString property;
    Op op = Op::Equal;
    QVariant value;
    QVariantList values; // of In
};

struct SortDescriptor {
    QString property;
    bool ascending = true;
};

// What to fetch: records matching every predicate, in the order of the sort descriptors. Records
// that compare equal on every descriptor come in the order they were inserted, so results are
// stable from one fetch to the next.
struct FetchDescriptor {
    std::vector<Predicate> predicates;
    std::vector<SortDescriptor> sortBy;
    std::optional<qint64> fetchLimit;
    // Only the records stored after the one of this row (its persistentModelID()), so that a long
    // list is read a page at a time in store order (no sort) and a record deleted meanwhile moves
    // no other one between pages.
    std::optional<qint64> afterRow;

    FetchDescriptor& where(Predicate predicate) {
        predicates.push_back(std::move(predicate));
        return *this;
    }
    FetchDescriptor& sortedBy(QString property, bool ascending = true) {
        sortBy.push_back({std::move(property), ascending});
        return *this;
    }
};

} // namespace penwick
