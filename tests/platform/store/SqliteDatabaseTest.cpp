// The SQLite wrapper's binding and reading, and how the store turns cells into values.

#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreError.h"
#include "platform/store/StoreValue.h"
#include "platform/store/StoredValues.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace penwick;

namespace {

TEST(SqliteDatabase, TextBoundToEveryParameterArrivesWholeRunAfterRun) {
    SqliteDatabase db({});
    db.exec(QStringLiteral("CREATE TABLE t (a, b, c, d, e, f)"));
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)");
    // Short text, long text, empty text, text beyond Latin-1: bound in order, then again with
    // other lengths, through one statement.
    const QList<QStringList> rows{
        {QStringLiteral("a"), QStringLiteral("bb"), QString(), QStringLiteral("é"),
         QString(300, QLatin1Char('x')), QStringLiteral("😀")},
        {QString(200, QLatin1Char('y')), QStringLiteral("z"), QStringLiteral("ü"),
         QStringLiteral(""), QStringLiteral("short"), QString(40, QLatin1Char('w'))},
        // ASCII up to a character beyond it, and after it.
        {QStringLiteral("café au lait"), QStringLiteral("x😀"), QStringLiteral("a\u0080b"),
         QStringLiteral("\u007f"), QStringLiteral("plain"), QStringLiteral("Привет, world")},
    };
    {
        SqliteStatement stmt = db.prepare(insert);
        for (const QStringList& row : rows) {
            for (int i = 0; i < row.size(); ++i) {
                stmt.bindText(i + 1, row[i]);
            }
            stmt.run();
            stmt.reset();
        }
    }
    SqliteStatement read = db.prepare(QStringLiteral("SELECT * FROM t ORDER BY rowid"));
    for (const QStringList& row : rows) {
        ASSERT_TRUE(read.step());
        for (int i = 0; i < row.size(); ++i) {
            EXPECT_FALSE(read.isNull(i)) << "empty text is text, not NULL";
            EXPECT_EQ(read.columnText(i), row[i]);
            EXPECT_EQ(QString::fromUtf8(read.cell(i).utf8()), row[i]);
        }
    }
    EXPECT_FALSE(read.step());
    EXPECT_THROW(db.prepare(insert).bindText(7, QStringLiteral("beyond")), StoreError);
}

TEST(SqliteDatabase, CellsReadEachKindAndNull) {
    SqliteDatabase db({});
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT NULL, 42, 2.5, 'text', x'00ff', x''"));
    ASSERT_TRUE(stmt.step());
    EXPECT_TRUE(stmt.cell(0).isNull());
    EXPECT_EQ(stmt.cell(1).toInt(), 42);
    EXPECT_DOUBLE_EQ(stmt.cell(2).toDouble(), 2.5);
    EXPECT_EQ(stmt.cell(3).utf8(), QByteArrayView("text"));
    EXPECT_EQ(stmt.cell(4).bytes().toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_FALSE(stmt.cell(5).isNull());
    EXPECT_TRUE(stmt.cell(5).bytes().isEmpty());
}

// The process's open files that are `path` or one of its companions (-wal, -shm, -journal).
int handlesTo(const QString& path) {
    const QString target = QFileInfo(path).absoluteFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(target)) {
            ++count;
        }
    }
    return count;
}

// However a connection ends (closed with statements still cached, or failing before its
// constructor returns), nothing of it stays open: a connection left behind keeps the file, its
// lock and its page cache for the life of the process.
TEST(SqliteDatabase, NoConnectionOutlivesItsDatabaseOrAFailedOpen) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.db"));
    const auto write = [&path](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto openAndUse = [&path] {
        SqliteDatabase db(path);
        db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (v)"));
        db.prepare(QStringLiteral("INSERT INTO t VALUES (1), (2)")).run();
        SqliteStatement read = db.prepare(QStringLiteral("SELECT v FROM t"));
        EXPECT_TRUE(read.step()) << "left midway, as a caller may";
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool opens;
    };
    const std::vector<Case> cases{
        {"a new file", [] {}, true},
        {"an existing database", openAndUse, true},
        {"text", [&] { write(QByteArray("this is not a library").repeated(300)); }, false},
        {"a damaged header",
         [&] { write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xff')); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        c.prepare();
        ASSERT_EQ(handlesTo(path), 0);
        if (c.opens) {
            openAndUse();
        } else {
            try {
                SqliteDatabase db(path);
                ADD_FAILURE() << "opened";
            } catch (const StoreError& error) {
                EXPECT_EQ(error.code(), StoreError::IncompatibleStore);
            }
        }
        EXPECT_EQ(handlesTo(path), 0);
    }
}

TEST(StoreValue, UuidsReadInEveryWrittenFormAndGarbageReadsAsNull) {
    const QUuid id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    SqliteDatabase db({});
    struct Case {
        const char* text;
        QUuid expected;
    };
    for (const Case& c :
         {Case{"0f8fad5b-d9cb-469f-a165-70867728950e", id},
          Case{"0F8FAD5B-D9CB-469F-A165-70867728950E", id},
          Case{"{0f8fad5b-d9cb-469f-a165-70867728950e}", id},
          Case{"0f8fad5b-d9cb-469f-a165-70867728950g", QUuid()},
          Case{"0f8fad5b-d9cb-469f-a165_70867728950e", QUuid()}, Case{"", QUuid()}}) {
        SqliteStatement stmt = db.prepare(QStringLiteral("SELECT ?"));
        stmt.bindText(1, QString::fromLatin1(c.text));
        ASSERT_TRUE(stmt.step());
        EXPECT_EQ(StoreValue::read(stmt, 0, AttributeType::Uuid).toUuid(), c.expected) << c.text;
    }
}

// Rows that repeat a column's text share one string; rows that change it get their own.
TEST(StoreValue, RepeatedTextFollowsEveryChangeFromRowToRow) {
    SqliteDatabase db({});
    db.exec(QStringLiteral("CREATE TABLE t (v)"));
    QStringList values{QStringLiteral("org-1"), QStringLiteral("org-1"), QStringLiteral("org-10"),
                       QStringLiteral(""),      QStringLiteral("org-1"), QStringLiteral("org-1")};
    // A column that changes on every row for a while (as titles do), then repeats again.
    for (int row = 0; row < 150; ++row) {
        values << (row < 100 ? QStringLiteral("title %1").arg(row) : QStringLiteral("org-2"));
    }
    for (const QString& value : values) {
        SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
        insert.bindText(1, value);
        insert.run();
    }
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
    StoreValue::RepeatedText texts;
    QStringList read;
    while (stmt.step()) {
        read << StoreValue::readValue(stmt.cell(0), 0, AttributeType::Text, &texts).toString();
    }
    EXPECT_EQ(read, values);
    EXPECT_TRUE(read[0].isSharedWith(read[1]));
    EXPECT_TRUE(read.back().isSharedWith(read[read.size() - 2])) << "kept again once it repeats";
    EXPECT_FALSE(read[3].isNull()) << "empty text is still a value";
}

// A record's values bound where they lie give the row that binding each as a QVariant gives.
TEST(StoreValue, StoredValuesBindAsTheirValuesDo) {
    struct Column {
        AttributeType type;
        QVariant value;
    };
    const std::vector<Column> columns{
        {AttributeType::Text, QStringLiteral("héllo")},
        {AttributeType::Text, QString()},
        {AttributeType::Text, QVariant(qlonglong(12))}, // not in its stored kind
        {AttributeType::Integer, QVariant(qlonglong(-5))},
        {AttributeType::Integer, QVariant(int(7))},
        {AttributeType::Bool, QVariant(true)},
        {AttributeType::Real, QVariant(0.25)},
        {AttributeType::Real, QVariant(qlonglong(3))},
        {AttributeType::Date, QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9, 10), Qt::UTC)},
        {AttributeType::Bytes, QByteArray("\0x", 2)},
        {AttributeType::Bytes, QByteArray("", 0)},
        {AttributeType::Uuid, QUuid(QStringLiteral("{0a1b2c3d-4e5f-6789-abcd-ef0123456789}"))},
        {AttributeType::Uuid, QUuid()},
        {AttributeType::Text, QVariant()},
    };
    SqliteDatabase db({});
    QStringList names;
    QStringList marks;
    StoredValues values(int(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names << QStringLiteral("c%1").arg(i);
        marks << QStringLiteral("?");
        values.set(int(i), columns[i].value);
    }
    db.exec(QStringLiteral("CREATE TABLE t (%1)").arg(names.join(QStringLiteral(", "))));
    for (const bool inPlace : {false, true}) {
        SqliteStatement insert = db.prepare(
            QStringLiteral("INSERT INTO t VALUES (%1)").arg(marks.join(QStringLiteral(", "))));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (inPlace) {
                StoreValue::bind(insert, int(i) + 1, columns[i].type, values, int(i));
            } else {
                StoreValue::bind(insert, int(i) + 1, columns[i].type, columns[i].value);
            }
        }
        insert.run();
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(i);
        SqliteStatement same =
            db.prepare(QStringLiteral("SELECT count(DISTINCT quote(c%1)), count(*) FROM t").arg(i));
        ASSERT_TRUE(same.step());
        EXPECT_EQ(same.columnInt(0), 1) << "the two rows differ";
        EXPECT_EQ(same.columnInt(1), 2);
    }
}

} // namespace
