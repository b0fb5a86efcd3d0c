// Importing TextExpander snippet exports into a store.

#include "TemplatesTestSupport.h"

#include "foundation/SerialWorker.h"
#include "support/TaskTestUtil.h"
#include "templates/ImportDropZoneState.h"
#include "templates/PropertyList.h"
#include "templates/TemplatesAssembly.h"
#include "templates/TextExpanderImportService.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

QString fixturePath(const char* name) {
    return QStringLiteral(PENWICK_TEMPLATE_FIXTURES "/") + QString::fromUtf8(name);
}

QByteArray fixture(const char* name) {
    QFile file(fixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray plist(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
           "</plist>";
}

QByteArray snippet(const QByteArray& entries) {
    return "<dict>" + entries + "</dict>";
}

class TextExpanderImportTest : public TemplatesTest {
protected:
    TextExpanderImportTest() : m_assembly(m_clock, m_defaults, m_notifications) {}

    QString write(const QString& name, const QByteArray& data) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    std::shared_ptr<TaskOutcome<ImportResult>> import(const std::shared_ptr<TemplateStore>& store,
                                                      const QString& path) {
        return start(m_assembly.makeImportService(store)->importFrom(QUrl::fromLocalFile(path)));
    }

    // What a template holds of an import, for comparing.
    static QString describe(const Template& item) {
        return item.title() + QStringLiteral(" | ") +
               item.snippetKeyword().value_or(QStringLiteral("-"));
    }

    QTemporaryDir m_dir;
    TemplatesAssembly m_assembly;
};

TEST_F(TextExpanderImportTest, TheXmlAndBinaryExportsParseAlike) {
    const ParsedImport xml = TextExpanderImportService::parse(
        fixture("Support Replies.xml.textexpander"), QStringLiteral("a.textexpander"));
    const ParsedImport binary = TextExpanderImportService::parse(
        fixture("Support Replies.binary.textexpander"), QStringLiteral("b.textexpander"));
    EXPECT_EQ(xml, binary);
    EXPECT_EQ(xml.groupName, QStringLiteral("Support Replies"));
    EXPECT_EQ(xml.skipped, 2);
    QStringList described;
    for (const ParsedSnippet& s : xml.snippets) {
        described << s.title + QStringLiteral(" | ") + s.snippetKeyword.value_or("-");
    }
    EXPECT_EQ(described, (QStringList{
                             "Signature | sig",
                             // Unnamed snippets take their abbreviation, else their first line.
                             ",,addr1 | addr1",
                             "Thanks for getting in touch! | -",
                             "Short key | -",
                             "Dashed key | -",
                             "Goodbye | bye",
                             "Rich sign-off | rich",
                             "Signature (short) | sig",
                         }));
    const ParsedSnippet& rich = xml.snippets.at(6);
    EXPECT_EQ(rich.body, QString());
    ASSERT_TRUE(rich.rtfData);
    EXPECT_TRUE(rich.rtfData->startsWith("{\\rtf1"));
    EXPECT_EQ(xml.snippets.at(2).body,
              QStringLiteral("\n  Thanks for getting in touch!  \nWe'll reply within a day."));
}

// An export saved as UTF-16 (as some editors save XML) reads as the UTF-8 one does, with or
// without its byte order mark, whichever its declaration says.
TEST_F(TextExpanderImportTest, AUtf16ExportParsesAsTheUtf8One) {
    const QByteArray utf8 = fixture("Support Replies.xml.textexpander");
    const ParsedImport expected = TextExpanderImportService::parse(utf8, QStringLiteral("a"));
    const QString text = QString::fromUtf8(utf8);
    const QString declared = QString(text).replace(QStringLiteral("encoding=\"UTF-8\""),
                                                   QStringLiteral("encoding=\"UTF-16\""));
    const auto encoded = [](const QString& xml, QStringConverter::Encoding encoding, bool bom) {
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom
                                             : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(xml));
    };
    const std::pair<const char*, QByteArray> cases[] = {
        {"little-endian with its mark", encoded(declared, QStringConverter::Utf16LE, true)},
        {"big-endian with its mark", encoded(declared, QStringConverter::Utf16BE, true)},
        {"little-endian without a mark", encoded(declared, QStringConverter::Utf16LE, false)},
        {"declared UTF-8 but UTF-16 with its mark", encoded(text, QStringConverter::Utf16LE, true)},
    };
    for (const auto& [name, data] : cases) {
        try {
            EXPECT_EQ(TextExpanderImportService::parse(data, QStringLiteral("a")), expected)
                << name;
        } catch (const TextExpanderImportError& error) {
            ADD_FAILURE() << name << ": " << qPrintable(error.userMessage());
        }
    }
}

TEST_F(TextExpanderImportTest, AnExportBecomesACollectionOfTemplates) {
    for (const char* name :
         {"Support Replies.xml.textexpander", "Support Replies.binary.textexpander"}) {
        m_container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory());
        collection(QStringLiteral("Existing"), 0);
        auto store = makeStore();
        m_log.clear();
        m_analytics.clear();

        const auto outcome = import(store, fixturePath(name));
        ASSERT_TRUE(outcome->finished);
        ASSERT_TRUE(outcome->value) << name;
        EXPECT_EQ(*outcome->value,
                  (ImportResult{8, 2, QStringLiteral("Support Replies"), true, false, 8}));

        ASSERT_EQ(store->categories().size(), 2u);
        const auto collection = store->categories().at(1);
        EXPECT_EQ(collection->name(), QStringLiteral("Support Replies"));
        EXPECT_EQ(collection->sortOrder(), 1);
        const auto& palette = TextExpanderImportService::collectionPalette();
        EXPECT_NE(std::find(palette.begin(), palette.end(), collection->colorHex()), palette.end());
        QSet<QString> described;
        for (const auto& item : collection->templates()) {
            described.insert(describe(*item));
        }
        EXPECT_EQ(described, (QSet<QString>{"Signature | sig", ",,addr1 | addr1",
                                            "Thanks for getting in touch! | -", "Short key | -",
                                            "Dashed key | -", "Goodbye | bye",
                                            "Rich sign-off | rich", "Signature (short) | sig"}));
        const auto rich = titled(*collection, QStringLiteral("Rich sign-off"));
        EXPECT_EQ(rich->richBody(), rich->richBodyOriginal());
        EXPECT_TRUE(rich->richBody()->contains("Kind regards"));
        EXPECT_EQ(titled(*collection, QStringLiteral("Goodbye"))->charCount(), 13);

        const QString id = TemplateStore::analyticsId(*collection);
        EXPECT_EQ(m_log.lines(QStringLiteral("app")),
                  (QStringList{QStringLiteral("TextExpander import started"),
                               QStringLiteral("TextExpander import completed {collection=%1, "
                                              "createdCollection=true, found=8, imported=8, "
                                              "skipped=2, withoutFormatting=0}")
                                   .arg(id)}));
        EXPECT_EQ(m_analytics.events().front(),
                  (RecordingAnalytics::Event{"Templates Import Started",
                                             QVariantMap{{"source", "textexpander"}}}));
        EXPECT_EQ(m_analytics.events().back(),
                  (RecordingAnalytics::Event{"Templates Import Completed",
                                             QVariantMap{{"source", "textexpander"},
                                                         {"imported", qint64(8)},
                                                         {"skipped", qint64(2)},
                                                         {"collection_created", true}}}));
    }
}

TEST_F(TextExpanderImportTest, TheFileIsReadOnAWorkerAndTheStoreFilledOnItsOwnThread) {
    m_clock.setRunsWorkersInline(false);
    TemplatesAssembly threaded(m_clock, m_defaults, m_notifications);
    auto store = makeStore();
    const auto outcome = start(threaded.makeImportService(store)->importFrom(
        QUrl::fromLocalFile(fixturePath("Support Replies.xml.textexpander"))));
    EXPECT_FALSE(outcome->finished);
    EXPECT_EQ(store->totalTemplateCount(), 0);
    ASSERT_TRUE(m_clock.runPendingUntil([&] { return outcome->finished; }));
    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(outcome->value->imported, 8);
    EXPECT_EQ(store->totalTemplateCount(), 8);
}

// A large export goes into the store a part a turn, in the order one write of all would give,
// telling how far it has come; Cancel stops it between parts with what is in kept.
TEST_F(TextExpanderImportTest, ALargeExportGoesInAPartATurnAndStopsOnCancel) {
    QByteArray entries;
    const int count = 4 * int(TextExpanderImportService::kImportPart) + 10;
    for (int n = 0; n < count; ++n) {
        entries += snippet("<key>abbreviation</key><string>s" + QByteArray::number(n) +
                           "</string><key>plainText</key><string>Reply " + QByteArray::number(n) +
                           "</string>");
    }
    const QString path = write(
        QStringLiteral("Many.textexpander"),
        plist("<dict><key>groupInfo</key><dict><key>groupName</key><string>Many</string></dict>"
              "<key>snippetsTE2</key><array>" +
              entries + "</array></dict>"));
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        m_container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                       ModelConfiguration::inMemory());
        auto store = makeStore();
        QList<qint64> told;
        CancellationSource stop;
        ImportProgress progress;
        progress.token = stop.token();
        progress.report = [&](qint64 done, qint64 found) {
            EXPECT_EQ(found, count);
            told << done;
            if (cancel && done >= 2 * TextExpanderImportService::kImportPart)
                stop.cancel();
        };
        const auto outcome = start(
            m_assembly.makeImportService(store)->importFrom(QUrl::fromLocalFile(path), progress));
        EXPECT_FALSE(outcome->finished) << "one part a turn";
        EXPECT_EQ(store->totalTemplateCount(), TextExpanderImportService::kImportPart);
        m_clock.runUntilIdle();
        ASSERT_TRUE(outcome->value);
        const qint64 imported = cancel ? 2 * TextExpanderImportService::kImportPart : count;
        EXPECT_EQ(outcome->value->imported, imported);
        EXPECT_EQ(outcome->value->found, count);
        EXPECT_EQ(outcome->value->stopped, cancel);
        EXPECT_EQ(store->totalTemplateCount(), imported);
        EXPECT_EQ(told.last(), imported);
        // The order of one write of all: each snippet above the one before it in the file.
        const auto collection = store->categories().back();
        auto sorted = collection->templates();
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
        ASSERT_EQ(qint64(sorted.size()), imported);
        for (qsizetype i = 1; i < qsizetype(sorted.size()); ++i) {
            EXPECT_GT(sorted[i - 1]->title().mid(1).toInt(), sorted[i]->title().mid(1).toInt());
            EXPECT_LT(sorted[i - 1]->sortOrder(), sorted[i]->sortOrder());
        }
        if (cancel) {
            EXPECT_EQ(ImportDropZoneState::resultMessage(*outcome->value),
                      QStringLiteral("Import stopped: 500 of %1 templates imported into Many")
                          .arg(QLocale().toString(qint64(count))));
        }
    }
}

// A snippet whose formatting is nested past what the reader takes comes in with its words as
// plain text, never with an empty body, and the import says how many did.
TEST_F(TextExpanderImportTest, FormattingNestedTooDeeplyComesInAsItsWords) {
    const QByteArray rtf = "{\\rtf1\\ansi " + QByteArray("{").repeated(100'000) + "Deep words" +
                           QByteArray("}").repeated(100'000) + "}";
    const QByteArray body = plist(
        "<dict><key>snippetsTE2</key><array>" +
        snippet("<key>label</key><string>Deep</string><key>extraInfo</key><dict><key>RTF</key>"
                "<string>" +
                rtf + "</string></dict>") +
        "</array></dict>");
    auto store = makeStore();
    const auto outcome = import(store, write(QStringLiteral("Deep.textexpander"), body));
    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(outcome->value->withoutFormatting, 1);
    const auto deep = titled(*store->categories().back(), QStringLiteral("Deep"));
    EXPECT_EQ(deep->body(), QStringLiteral("Deep words"));
    EXPECT_FALSE(deep->richBody()) << "no form that cannot be read";
    EXPECT_EQ(deep->richBodyOriginal(), rtf) << "the export's own kept";
    EXPECT_TRUE(ImportDropZoneState::resultMessage(*outcome->value)
                    .endsWith(QStringLiteral("1 as plain text: its formatting could not be read")));
}

TEST_F(TextExpanderImportTest, AnExistingCollectionOfTheSameNameIsFilled) {
    collection(QStringLiteral("support replies"), 0, {QStringLiteral("Old")});
    auto store = makeStore();
    const auto outcome = import(store, fixturePath("Support Replies.binary.textexpander"));
    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(*outcome->value,
              (ImportResult{8, 2, QStringLiteral("support replies"), false, false, 8}));
    ASSERT_EQ(store->categories().size(), 1u);
    EXPECT_EQ(store->categories().front()->templates().size(), 9u);
    EXPECT_EQ(m_analytics.events().back().second->value("collection_created"), false);
}

TEST_F(TextExpanderImportTest, AnExportWithoutAGroupIsNamedAfterItsFile) {
    const QByteArray body = plist(
        "<dict><key>groupInfo</key><dict><key>groupName</key><string>   </string></dict>"
        "<key>snippetsTE2</key><array>" +
        snippet("<key>label</key><string>Hi</string><key>plainText</key><string>Hello</string>"
                "<key>snippetType</key><string>3</string>") +
        "</array></dict>");
    auto store = makeStore();
    const auto outcome = import(store, write(QStringLiteral("My Snippets.textexpander"), body));
    ASSERT_TRUE(outcome->value);
    // A type written as text is no type: the snippet is imported.
    EXPECT_EQ(*outcome->value, (ImportResult{1, 0, QStringLiteral("My Snippets"), true, false, 1}));
}

TEST_F(TextExpanderImportTest, BadFilesFailClearlyAndChangeNothing) {
    const QByteArray xml = fixture("Support Replies.xml.textexpander");
    const QByteArray binary = fixture("Support Replies.binary.textexpander");
    QByteArray malformed = xml;
    malformed.replace("<key>snippetsTE2</key>", "<key>snippetsTE2</key><dict>");
    const auto typeSnippet = [](const char* type) {
        return snippet("<key>label</key><string>x</string><key>plainText</key><string>y</string>"
                       "<key>snippetType</key><integer>" +
                       QByteArray(type) + "</integer>");
    };
    struct Case {
        const char* name;
        QByteArray data;
        QString message;
    };
    const QString notPlist = QStringLiteral("File is not a valid TextExpander export.");
    const QString noSnippets = QStringLiteral("File doesn't contain any TextExpander snippets.");
    const QString empty = QStringLiteral("No usable snippets found in this file.");
    const Case cases[] = {
        {"malformed", malformed, notPlist},
        {"truncated", binary.left(binary.size() * 2 / 3), notPlist},
        {"text", QByteArray("abbreviation,label\n;sig,Signature\n"), notPlist},
        {"root array", plist("<array><dict/></array>"), notPlist},
        {"no snippets", plist("<dict><key>groupInfo</key><dict/></dict>"), noSnippets},
        {"a string among the snippets",
         plist("<dict><key>snippetsTE2</key><array>" + typeSnippet("0") +
               "<string>x</string></array></dict>"),
         noSnippets},
        {"empty snippets", plist("<dict><key>snippetsTE2</key><array/></dict>"), empty},
        // A number no 64-bit integer holds is damage, not another number.
        {"an integer beyond 64 bits",
         plist("<dict><key>snippetsTE2</key><array>" + typeSnippet("18446744073709551616") +
               "</array></dict>"),
         notPlist},
        {"an unsigned 64-bit integer past the signed range",
         plist("<dict><key>snippetsTE2</key><array>" + typeSnippet("9223372036854775808") +
               "</array></dict>"),
         notPlist},
        {"only unusable snippets",
         plist("<dict><key>snippetsTE2</key><array>" + typeSnippet("3") + typeSnippet("-1") +
               snippet("<key>label</key><string>No text</string>") + "</array></dict>"),
         empty},
    };
    collection(QStringLiteral("Existing"), 0, {QStringLiteral("Old")});
    auto store = makeStore();
    for (const Case& c : cases) {
        m_analytics.clear();
        const auto outcome = import(
            store, write(QString::fromUtf8(c.name) + QStringLiteral(".textexpander"), c.data));
        ASSERT_TRUE(outcome->finished);
        const auto error = outcome->errorAs<TextExpanderImportError>();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->userMessage(), c.message) << c.name;
        EXPECT_EQ(m_analytics.events().back(),
                  (RecordingAnalytics::Event{
                      "Templates Import Failed",
                      QVariantMap{{"source", "textexpander"}, {"reason", c.message}}}))
            << c.name;
        EXPECT_EQ(store->categories().size(), 1u);
        EXPECT_EQ(store->totalTemplateCount(), 1);
    }
    EXPECT_FALSE(m_log.contains(QStringLiteral("import completed")));

    const auto missing = import(store, m_dir.filePath(QStringLiteral("gone.textexpander")));
    ASSERT_TRUE(missing->errorAs<TextExpanderImportError>());
    EXPECT_EQ(missing->errorAs<TextExpanderImportError>()->userMessage(),
              QStringLiteral("File couldn't be read: No such file or directory"));
    const auto folder = import(store, m_dir.path());
    EXPECT_EQ(folder->errorAs<TextExpanderImportError>()->kind(),
              TextExpanderImportError::Unreadable);
}

TEST_F(TextExpanderImportTest, AnImportThatCannotBeSavedSaysSo) {
    auto store = makeStore();
    failWrites();
    const auto outcome = import(store, fixturePath("Support Replies.xml.textexpander"));
    ASSERT_TRUE(outcome->finished);
    const auto error = outcome->errorAs<TextExpanderImportError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TextExpanderImportError::NotSaved);
    EXPECT_EQ(m_analytics.events().back().first, QStringLiteral("Templates Import Failed"));
    EXPECT_FALSE(m_log.contains(QStringLiteral("import completed")));
}

TEST_F(TextExpanderImportTest, AbbreviationsBecomeKeywordsOrNothing) {
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral(";Sig"), QStringLiteral("sig")},
        {QStringLiteral(",,addr1"), QStringLiteral("addr1")},
        {QStringLiteral("  ;;TY\n"), QStringLiteral("ty")},
        {QStringLiteral("x"), std::nullopt},
        {QStringLiteral(";x"), std::nullopt},
        {QStringLiteral("my-sig"), std::nullopt},
        {QStringLiteral("sig;"), std::nullopt},
        {QString(32, u'a'), QString(32, u'a')},
        {QString(33, u'a'), std::nullopt},
        {QStringLiteral("\u00E4bc"), QStringLiteral("bc")},
        {QStringLiteral("caf\u00E9"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [raw, keyword] : cases) {
        EXPECT_EQ(TextExpanderImportService::normalizedKeyword(raw), keyword) << raw.toStdString();
    }
}

TEST_F(TextExpanderImportTest, NewCollectionsDrawBothColoursFromThePalette) {
    auto store = makeStore();
    TextExpanderImportService service(store, m_assembly.importWorker(), m_clock);
    QSet<QString> colors;
    QSet<QString> headers;
    for (int i = 0; i < 200; ++i) {
        const auto [category, created] =
            service.resolveCollection(QStringLiteral("Group %1").arg(i));
        ASSERT_TRUE(created);
        EXPECT_TRUE(category->modelContext());
        colors.insert(category->colorHex());
        headers.insert(category->headerColorHex());
    }
    const auto& palette = TextExpanderImportService::collectionPalette();
    const QSet<QString> all(palette.begin(), palette.end());
    EXPECT_EQ(colors, all);
    EXPECT_EQ(headers, all);
    // Found again whatever the case and the spaces around it.
    EXPECT_FALSE(service.resolveCollection(QStringLiteral("  group 7 ")).second);
}

} // namespace
