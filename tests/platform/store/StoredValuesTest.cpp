// A record's values held sparsely: each reads back as it was set, whatever else is set or taken
// away around it.

#include "platform/store/StoredValues.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace penwick;

namespace {

TEST(StoredValuesTest, EachValueReadsBackAsSetWhateverIsSetOrTakenAroundIt) {
    const std::vector<QVariant> kinds = {
        QVariant(qlonglong(-7)),
        QVariant(int(42)),
        QVariant(true),
        QVariant(false),
        QVariant(0.5),
        QVariant(QStringLiteral("12")),
        QVariant(QString()),
        QVariant(QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC)),
        QVariant(QByteArray("")),
        QVariant()};
    // Every kind at every place, written in a scattered order and then partly overwritten with
    // another kind and partly taken away: the model reads what each property should hold.
    StoredValues values(40);
    std::vector<QVariant> model(40);
    const auto put = [&](int index, const QVariant& value) {
        values.set(index, value);
        model[std::size_t(index)] = value;
    };
    for (int step = 0; step < 40; ++step) {
        put((step * 17) % 40, kinds[std::size_t(step) % kinds.size()]);
    }
    for (int step = 0; step < 40; step += 3) {
        put((step * 7) % 40, kinds[std::size_t(step + 4) % kinds.size()]);
    }
    for (int index = 0; index < 40; ++index) {
        const QVariant& expected = model[std::size_t(index)];
        const QVariant read = values.at(index);
        ASSERT_EQ(read.isValid(), expected.isValid()) << index;
        EXPECT_EQ(values.has(index), expected.isValid()) << index;
        if (expected.isValid()) {
            EXPECT_EQ(read.metaType(), expected.metaType()) << index;
            EXPECT_EQ(read, expected) << index;
        }
        EXPECT_EQ(values.integer(index), expected.toLongLong()) << index;
        EXPECT_EQ(values.boolean(index), expected.toBool()) << index;
        const bool scalar =
            expected.typeId() == QMetaType::LongLong || expected.typeId() == QMetaType::Int ||
            expected.typeId() == QMetaType::Bool || expected.typeId() == QMetaType::Double;
        EXPECT_EQ(values.object(index), scalar ? QVariant() : expected) << index;
    }
    // A copy, and a copy then written over, read as the values it was made from.
    StoredValues copy(values);
    copy.set(5, QVariant(qlonglong(99)));
    values.set(5, QVariant(qlonglong(99)));
    for (int index = 0; index < 40; ++index) {
        EXPECT_EQ(copy.at(index), values.at(index)) << index;
        EXPECT_EQ(copy.real(index), values.at(index).toDouble()) << index;
    }
}

// A record filled property by property upwards (as a read from the store fills one) holds what
// set() would have given it, also where a place is filled out of turn or past the room made.
TEST(StoredValuesTest, FillingUpwardsHoldsWhatSettingWould) {
    StoredValues filled(12);
    StoredValues set(12);
    filled.reserve(2, 2);
    filled.fillInteger(1, -3);
    filled.fillObject(2, QVariant(QStringLiteral("text")));
    filled.fillBoolean(4, true);
    filled.fillReal(6, 2.5);                         // past the room for scalars
    filled.fillObject(3, QVariant(QByteArray("b"))); // below one already held
    filled.fillObject(9, QVariant(QDateTime(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC)));
    filled.fillInteger(11, 8);
    set.set(1, QVariant(qlonglong(-3)));
    set.set(2, QVariant(QStringLiteral("text")));
    set.set(3, QVariant(QByteArray("b")));
    set.set(4, QVariant(true));
    set.set(6, QVariant(2.5));
    set.set(9, QVariant(QDateTime(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC)));
    set.set(11, QVariant(qlonglong(8)));
    for (int index = 0; index < 12; ++index) {
        EXPECT_EQ(filled.at(index), set.at(index)) << index;
        EXPECT_EQ(filled.at(index).metaType(), set.at(index).metaType()) << index;
    }
}

TEST(StoredValuesTest, RefusesPlacesPastItsProperties) {
    StoredValues values(3);
    EXPECT_THROW(values.set(3, QVariant(1)), std::out_of_range);
    EXPECT_THROW(values.set(-1, QVariant(1)), std::out_of_range);
    EXPECT_THROW((void)values.at(3), std::out_of_range);
    EXPECT_FALSE(values[2].isValid());
    EXPECT_THROW(StoredValues(StoredValues::kMaxProperties + 1), std::invalid_argument);
    StoredValues widest(StoredValues::kMaxProperties);
    widest.set(StoredValues::kMaxProperties - 1, QVariant(qlonglong(5)));
    widest.set(0, QVariant(QStringLiteral("first")));
    EXPECT_EQ(widest.integer(StoredValues::kMaxProperties - 1), 5);
    EXPECT_EQ(widest[0], QVariant(QStringLiteral("first")));
}

} // namespace
