// The program's start loads none of the system libraries it opens on first use: each library
// loaded before main lengthens every symbol lookup of the start.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

QStringList openedOnFirstUse() {
    return QString::fromLatin1(PENWICK_OPENED_SONAMES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

TEST(StartLibrariesTest, TheProgramStartsWithoutTheLibrariesItOpensOnFirstUse) {
    const QStringList opened = openedOnFirstUse();
    ASSERT_GE(opened.size(), 7) << "SQLite, libcrypto, libatspi, GIO, GObject, libXtst, gumbo, "
                                   "libplist";
    // The dynamic loader lists every library it would load before main, and stops there.
    QProcess loader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    loader.setProcessEnvironment(environment);
    loader.start(QStringLiteral(PENWICK_APP_BIN), {});
    ASSERT_TRUE(loader.waitForFinished(30000));
    const QString loaded = QString::fromLocal8Bit(loader.readAllStandardOutput());
    ASSERT_TRUE(loaded.contains(QStringLiteral("libQt6Widgets.so.6"))) << loaded.toStdString();
    for (const QString& soname : opened)
        EXPECT_FALSE(loaded.contains(soname + QLatin1Char(' ')))
            << soname.toStdString() << " is loaded before main";
}

TEST(StartLibrariesTest, EveryLibraryOpenedOnFirstUseIsOnThisSystem) {
    for (const QString& soname : openedOnFirstUse()) {
        void* handle = ::dlopen(soname.toLatin1().constData(), RTLD_LAZY | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << soname.toStdString() << ": " << ::dlerror();
        if (handle)
            ::dlclose(handle);
    }
}

} // namespace
