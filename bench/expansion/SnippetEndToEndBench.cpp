// End to end under X (xvfb-run -s "+extension RECORD"): a Qt text field runs as a program of
// its own and has the focus; ";sig" is typed, then the space that ends the keyword is posted,
// and the time until the field holds the template's text is taken. Prints each run's time and
// the median of 20.

#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/SnippetService.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/input/KeyInjector.h"
#include "platform/log/SystemLog.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/CrossAppTestUtil.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace penwick;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    const DisplaySession session = DisplaySession::current();
    if (!session.allowsCrossApplicationInput()) {
        std::fprintf(stderr, "needs an X display (run under xvfb-run)\n");
        return 1;
    }
    QtScheduler scheduler;
    UserDefaults defaults;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform = CrossApplicationPlatform::create(session, scheduler);
    ExpansionServices services = makeExpansionServices(
        {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr});
    SnippetService& snippets = *services.snippetService;
    SnippetMatcher::SnippetEntry entry;
    entry.title = QStringLiteral("Signature");
    entry.body = QStringLiteral("Kind regards, Ann");
    entry.richBodyHTML = QStringLiteral("<p><b>Kind regards</b>, Ann</p>");
    snippets.store().matcher.cache.insert(QStringLiteral("sig"), entry);
    snippets.start();

    test::OtherApplication field(PENWICK_TEXT_FIELD_HELPER, {QStringLiteral("--line")});
    platform.frontmost->activate(quint32(field.windowId()));
    test::waitUntil([&] {
        const auto front = platform.frontmost->frontmost();
        return front && front->processId == field.processId();
    });

    QList<double> times;
    for (int run = 0; run < 20; ++run) {
        field.ask(QStringLiteral("set "));
        test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"),
                       QStringLiteral(";sig")});
        if (!test::waitUntil([&] { return snippets.store().matcher.buffer == u"sig"; })) {
            std::fprintf(stderr, "run %d: the keyword was not seen (%s)\n", run,
                         qPrintable(field.ask(QStringLiteral("text"))));
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        platform.injector->tap({VirtualKey::Space, {}});
        const bool arrived = test::waitUntil(
            [&] { return field.ask(QStringLiteral("text")) == u"text Kind regards, Ann"; }, 5000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        test::waitUntil([&] { return !snippets.expander().isExpanding(); });
        if (!arrived) {
            std::fprintf(stderr, "run %d: the template did not arrive (%s)\n", run,
                         qPrintable(field.ask(QStringLiteral("text"))));
            return 1;
        }
        times << ms;
        std::printf("run %2d: %.1f ms\n", run + 1, ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("median of %lld: %.1f ms (min %.1f, max %.1f)\n", qlonglong(times.size()),
                (times.at(9) + times.at(10)) / 2, times.first(), times.last());
    snippets.stop();
    return 0;
}
