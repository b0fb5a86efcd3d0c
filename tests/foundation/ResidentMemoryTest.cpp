#include "foundation/ResidentMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace penwick;

namespace {

constexpr std::size_t kPages = 16;

// A file of `kPages` pages, each filled with its own letter, mapped into the process.
class MappedFile {
public:
    MappedFile(const QString& path, int protection) : m_path(path) {
        const long page = ::sysconf(_SC_PAGESIZE);
        m_size = std::size_t(page) * kPages;
        QByteArray content;
        for (std::size_t i = 0; i < kPages; ++i) {
            content += QByteArray(page, char('a' + i));
        }
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        m_data = static_cast<char*>(::mmap(nullptr, m_size, protection, MAP_PRIVATE, fd, 0));
        ::close(fd);
        EXPECT_NE(m_data, MAP_FAILED);
    }
    ~MappedFile() { ::munmap(m_data, m_size); }

    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    const QString& path() const { return m_path; }

    // Reads every page, as code that runs from it would.
    int touch() const {
        int sum = 0;
        for (std::size_t at = 0; at < m_size; at += 512) {
            sum += static_cast<const volatile char*>(m_data)[at];
        }
        return sum;
    }

    // The kilobytes of this mapping resident in the process, as the kernel reports them.
    qint64 residentKB() const {
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        EXPECT_TRUE(smaps.open(QIODevice::ReadOnly));
        const QByteArray start = QByteArray::number(quintptr(m_data), 16) + '-';
        bool inside = false;
        for (const QByteArray& line : smaps.readAll().split('\n')) {
            if (line.indexOf('-') > 0 && line.indexOf(':') > line.indexOf(' ')) {
                inside = line.startsWith(start);
            } else if (inside && line.startsWith("Rss:")) {
                return line.mid(4).trimmed().split(' ').constFirst().toLongLong();
            }
        }
        ADD_FAILURE() << "mapping not found";
        return -1;
    }

private:
    QString m_path;
    std::size_t m_size = 0;
    char* m_data = nullptr;
};

TEST(ResidentMemory, DropsTheUnwrittenPagesOfTheFilesNamedAndTheyReadTheSameAfter) {
    QTemporaryDir dir;
    const MappedFile named(dir.filePath(QStringLiteral("named.so")), PROT_READ);
    const MappedFile other(dir.filePath(QStringLiteral("other.so")), PROT_READ);
    const int sum = named.touch();
    other.touch();
    ASSERT_GT(named.residentKB(), 0);
    EXPECT_TRUE(ResidentMemory::mappedFiles().contains(named.path()));

    EXPECT_GE(ResidentMemory::dropUnwrittenPages({named.path()}), qint64(named.size()));

    EXPECT_EQ(named.residentKB(), 0);
    EXPECT_GT(other.residentKB(), 0);
    EXPECT_EQ(named.touch(), sum);
    EXPECT_EQ(named.data()[named.size() - 1], char('a' + kPages - 1));
}

// A library's relocated data is written once and then made read-only: its pages exist only in
// the process, and dropping them would bring back the file's bytes.
TEST(ResidentMemory, KeepsAMappingThatWasWrittenEvenWhenNowReadOnly) {
    QTemporaryDir dir;
    const MappedFile relocated(dir.filePath(QStringLiteral("relocated.so")),
                               PROT_READ | PROT_WRITE);
    relocated.touch();
    std::memcpy(relocated.data() + 10, "written", 7);
    ASSERT_EQ(::mprotect(relocated.data(), relocated.size(), PROT_READ), 0);

    ResidentMemory::dropUnwrittenPages({relocated.path()});

    EXPECT_EQ(std::memcmp(relocated.data() + 10, "written", 7), 0);
    EXPECT_GT(relocated.residentKB(), 0);
}

TEST(ResidentMemory, MappedSinceLetsGoOnlyOfWhatWasMappedAfterIt) {
    QTemporaryDir dir;
    const MappedFile before(dir.filePath(QStringLiteral("before.so")), PROT_READ);
    const ResidentMemory::MappedSince since;
    const MappedFile after(dir.filePath(QStringLiteral("after.so")), PROT_READ);
    before.touch();
    after.touch();

    EXPECT_GE(since.release(), qint64(after.size()));

    EXPECT_EQ(after.residentKB(), 0);
    EXPECT_GT(before.residentKB(), 0);
}

// In the background every file's unwritten pages go, and what the process wrote stays.
TEST(ResidentMemory, ReleasingIdlePagesKeepsOnlyWhatThePageCacheCannotGiveBack) {
    QTemporaryDir dir;
    const MappedFile code(dir.filePath(QStringLiteral("code.so")), PROT_READ);
    const MappedFile relocated(dir.filePath(QStringLiteral("relocated.so")),
                               PROT_READ | PROT_WRITE);
    const int sum = code.touch();
    relocated.touch();
    std::memcpy(relocated.data() + 10, "written", 7);

    EXPECT_GE(ResidentMemory::releaseIdlePages(), qint64(code.size()));

    EXPECT_EQ(code.residentKB(), 0);
    EXPECT_EQ(code.touch(), sum);
    EXPECT_EQ(std::memcmp(relocated.data() + 10, "written", 7), 0);
}

} // namespace
