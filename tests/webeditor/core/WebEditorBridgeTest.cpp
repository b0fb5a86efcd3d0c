// The page contract as tables: asset answers, the scripts the program sends, the bodies it reads.
#include "webeditor/core/WebEditorBridge.h"
#include "support/LogCapture.h"
#include "webeditor/core/WebEditorAssets.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace penwick {
namespace {

using Outcome = WebEditorAssets::Response::Outcome;

WebEditorAssets::Loaded fakeFiles(const QString& name) {
    if (name == QLatin1String("editor.html")) {
        return {QByteArray("<!doctype html>héllo"), {}};
    }
    if (name == QLatin1String("editor.css")) {
        return {QByteArray("body{}"), {}};
    }
    if (name == QLatin1String("editor.bundle.js")) {
        return {std::nullopt, QStringLiteral("Permission denied")};
    }
    return {};
}

TEST(WebEditorAssets, AnswersFollowTheAllowListAndTheLastPathComponent) {
    struct Case {
        const char* url;
        Outcome outcome;
        const char* name;
        const char* log;
    };
    const Case cases[] = {
        {"pw-editor://app/editor.html", Outcome::served, "editor.html", nullptr},
        {"pw-editor://app/", Outcome::served, "editor.html", nullptr},
        {"pw-editor://other/deep/dir/editor.css", Outcome::served, "editor.css", nullptr},
        {"pw-editor://app/Editor.html", Outcome::fileDoesNotExist, "Editor.html",
         "Web editor asset rejected {asset=<filtered>}"},
        {"pw-editor://app/editor.json", Outcome::fileDoesNotExist, "editor.json",
         "Web editor asset rejected {asset=<filtered>}"},
        {"pw-editor://app/..%2Fsecret.html", Outcome::fileDoesNotExist, "secret.html",
         "Web editor asset rejected {asset=<filtered>}"},
        {"pw-editor://app/editor.bundle.js", Outcome::readFailed, "editor.bundle.js",
         "Web editor asset load failed {asset=editor.bundle.js, error=Permission denied}"},
        {"", Outcome::badURL, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        test::LogCapture logs;
        const auto response = WebEditorAssets::resolve(QUrl(QString::fromUtf8(c.url)), fakeFiles);
        EXPECT_EQ(response.outcome, c.outcome);
        EXPECT_EQ(response.name, QString::fromUtf8(c.name));
        if (c.log) {
            EXPECT_TRUE(logs.contains(QString::fromUtf8(c.log)))
                << logs.lines().join('\n').toStdString();
        } else {
            EXPECT_TRUE(logs.lines(QStringLiteral("editor")).isEmpty());
        }
    }
}

TEST(WebEditorAssets, AServedAssetCarriesTheSecurityHeaders) {
    const auto response = WebEditorAssets::resolve(WebEditorAssets::pageUrl(), fakeFiles);
    ASSERT_EQ(response.outcome, Outcome::served);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(response.header("Content-Length"), QByteArray::number(response.data.size()));
    EXPECT_EQ(response.header("Content-Length"), "21"); // bytes, not characters
    EXPECT_EQ(response.header("Cache-Control"), "max-age=3600");
    EXPECT_EQ(response.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(response.header("Content-Security-Policy"),
              "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src "
              "'self' data:; connect-src 'self'; base-uri 'none'; form-action 'none'");
    test::LogCapture logs;
    const auto missing =
        WebEditorAssets::resolve(QUrl(QStringLiteral("pw-editor://app/editor.bundle.js")),
                                 [](const QString&) { return WebEditorAssets::Loaded{}; });
    EXPECT_EQ(missing.outcome, Outcome::fileDoesNotExist);
    EXPECT_TRUE(logs.contains(
        QStringLiteral("Web editor asset missing in bundle {asset=editor.bundle.js}")));
}

TEST(WebEditorAssets, ContentTypesGoBySuffix) {
    EXPECT_EQ(WebEditorAssets::contentType(QStringLiteral("A.HTML")), "text/html; charset=utf-8");
    EXPECT_EQ(WebEditorAssets::contentType(QStringLiteral("x.js")),
              "application/javascript; charset=utf-8");
    EXPECT_EQ(WebEditorAssets::contentType(QStringLiteral("x.css")), "text/css; charset=utf-8");
    EXPECT_EQ(WebEditorAssets::contentType(QStringLiteral("x.json")), "");
}

TEST(WebEditorScripts, ScriptsHaveTheContractsShape) {
    struct Case {
        QString actual;
        QString expected;
    };
    const QString p = QStringLiteral("window.PWEditor && window.PWEditor.");
    const Case cases[] = {
        {WebEditorScripts::mount({}), p + "mount({});"},
        {WebEditorScripts::mount({{"html", "<p>a</p>"}}), p + "mount({\"html\":\"<p>a</p>\"});"},
        {WebEditorScripts::unmount(), p + "unmount();"},
        {WebEditorScripts::focus(), p + "focus();"},
        {WebEditorScripts::setEditable(true), p + "setEditable(true);"},
        {WebEditorScripts::setEditable(false), p + "setEditable(false);"},
        {WebEditorScripts::exec("toggleBold"), p + "exec(\"toggleBold\");"},
        {WebEditorScripts::exec("a\"b\\c"), p + "exec(\"a\\\"b\\\\c\");"},
        {WebEditorScripts::exec("x\ny"), p + "exec(\"x\\ny\");"},
        {WebEditorScripts::undo(), p + "exec(\"undo\");"},
        {WebEditorScripts::redo(), p + "exec(\"redo\");"},
        {WebEditorScripts::insertHTMLAtSelection("<p>\"hi\"</p>"),
         p + "insertHTMLAtSelection(\"<p>\\\"hi\\\"</p>\");"},
        {WebEditorScripts::insertHTMLAtSelection(""), p + "insertHTMLAtSelection(\"\");"},
        {WebEditorScripts::insertImage("data:x", std::nullopt),
         p + "insertImage({\"src\":\"data:x\"});"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(WebEditorScripts, ObjectArgumentsReadBackAsTheSameValues) {
    const auto argument = [](const QString& script, const QString& op) {
        const QString prefix = QStringLiteral("window.PWEditor && window.PWEditor.") + op + '(';
        EXPECT_TRUE(script.startsWith(prefix));
        EXPECT_TRUE(script.endsWith(QStringLiteral(");")));
        return QJsonDocument::fromJson(
                   script.mid(prefix.size(), script.size() - prefix.size() - 2).toUtf8())
            .object();
    };
    const auto link = argument(
        WebEditorScripts::applyLink("https://e.com/a?b=\"c\"", "tëxt\u2028", 3, 9), "applyLink");
    EXPECT_EQ(link.value("url").toString(), "https://e.com/a?b=\"c\"");
    EXPECT_EQ(link.value("displayText").toString(), QString::fromUtf8("tëxt\u2028"));
    EXPECT_EQ(link.value("from").toInteger(), 3);
    EXPECT_EQ(link.value("to").toInteger(), 9);
    const auto image =
        argument(WebEditorScripts::insertImage("s", QStringLiteral("alt")), "insertImage");
    EXPECT_EQ(image.value("alt").toString(), "alt");
    const auto failed =
        argument(WebEditorScripts::imageTrustFailed("n1", "No."), "imageTrustFailed");
    EXPECT_EQ(failed.value("nodeId").toString(), "n1");
    EXPECT_EQ(failed.value("error").toString(), "No.");
    const auto resolved =
        argument(WebEditorScripts::imageTrustResolved("n1", "data:image/png;base64,AA"),
                 "imageTrustResolved");
    EXPECT_EQ(resolved.value("dataURL").toString(), "data:image/png;base64,AA");
    // A value JSON cannot hold gives the empty object.
    EXPECT_EQ(WebEditorScripts::jsonText({{"x", std::numeric_limits<double>::infinity()}}), "{}");
}

TEST(WebEditorMessages, BodiesDecodeWithEmptyDefaults) {
    using namespace WebEditorMessages;
    EXPECT_FALSE(contentChanged(QJsonValue("text")).has_value());
    const auto change = contentChanged(QJsonObject{{"html", 5}, {"text", "t"}});
    ASSERT_TRUE(change);
    EXPECT_EQ(change->html, "");
    EXPECT_EQ(change->text, "t");
    EXPECT_FALSE(change->json);
    EXPECT_TRUE(contentChanged(QJsonObject{{"json", "bare"}})->json.has_value());

    EXPECT_FALSE(linkRequested(QJsonArray{}).has_value());
    const auto link = linkRequested(QJsonObject{{"text", "t"}, {"from", 4.9}, {"to", -2.7}});
    ASSERT_TRUE(link);
    EXPECT_EQ(link->from, 4);
    EXPECT_EQ(link->to, -2);
    const auto empty = linkRequested(QJsonObject{});
    EXPECT_EQ(empty->text, "");
    EXPECT_EQ(empty->from, 0);

    const auto paste = pasteIntercept(QJsonValue(42));
    EXPECT_TRUE(paste.html.isEmpty() && paste.text.isEmpty());
    EXPECT_FALSE(copyIntercept(QJsonValue(42)).has_value());

    EXPECT_FALSE(imageTrust(QJsonObject{{"nodeId", "n"}, {"src", ""}}).has_value());
    EXPECT_FALSE(imageTrust(QJsonObject{{"nodeId", 1}, {"src", "https://x"}}).has_value());
    EXPECT_EQ(imageTrust(QJsonObject{{"nodeId", "n"}, {"src", "https://x"}})->src, "https://x");

    EXPECT_FALSE(mountError(QJsonObject{{"message", 3}}).has_value());
    EXPECT_EQ(*mountError(QJsonObject{{"message", "bad"}}), "bad");
}

TEST(WebEditorMessages, PositionsTruncateTowardZeroAndRefuseWhatDoesNotFit) {
    using WebEditorMessages::position;
    EXPECT_EQ(position(QJsonValue(qint64(9007199254740993LL))), 9007199254740993LL);
    EXPECT_EQ(position(QJsonValue(7.99)), 7);
    EXPECT_EQ(position(QJsonValue(-7.99)), -7);
    EXPECT_EQ(position(QJsonValue(1e300)), 0);
    EXPECT_EQ(position(QJsonValue(std::nan(""))), 0);
    EXPECT_EQ(position(QJsonValue("5")), 0);
    EXPECT_EQ(position(QJsonValue()), 0);
}

} // namespace
} // namespace penwick

#include "webeditor/core/WebEditorNavigation.h"

namespace penwick {
namespace {

TEST(WebEditorNavigation, OnlyThePagesSchemeLoadsAndOnlySafeLinksOpenOutside) {
    using D = WebEditorNavigation::Decision;
    struct Case {
        const char* url;
        bool link;
        D decision;
    };
    const Case cases[] = {
        {"pw-editor://app/editor.html", false, D::allow},
        {"pw-editor://app/other.html", true, D::allow},
        {"https://example.com", true, D::openExternally},
        {"HTTP://example.com", true, D::openExternally},
        {"mailto:me@example.com", true, D::openExternally},
        {"https://example.com", false, D::cancel}, // script-driven: never opened
        {"file:///etc/passwd", true, D::cancel},
        {"javascript:alert(1)", true, D::cancel},
        {"ssh://host", true, D::cancel},
        {"", true, D::cancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebEditorNavigation::decide(QUrl(QString::fromUtf8(c.url)), c.link), c.decision)
            << c.url;
    }
}

} // namespace
} // namespace penwick
