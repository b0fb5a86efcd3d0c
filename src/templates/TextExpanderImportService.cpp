#include "templates/TextExpanderImportService.h"

#include "editor/core/RichTextCodec.h"
#include "foundation/Scheduler.h"
#include "foundation/SerialWorker.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "platform/text/Rtf.h"
#include "platform/text/RtfPlainText.h"
#include "templates/PropertyList.h"
#include "templates/TemplateStore.h"
#include "templates/TemplateStoreSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace penwick {

namespace {

const QString kSource = QStringLiteral("textexpander");

bool isKeywordCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The first line of `text` that holds more than blanks, trimmed and cut to a title's length.
QString firstLine(const QString& text) {
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QString trimmed = line.trimmed().toString();
        if (trimmed.isEmpty()) {
            continue;
        }
        const QString cut = firstGraphemes(trimmed, TextExpanderImportService::kMaxTitleCharacters);
        return cut.size() < trimmed.size() ? cut.trimmed() + QChar(0x2026) : cut;
    }
    return {};
}

// The words of RTF, without its pictures, for a title.
QString textOfRtf(const QByteArray& rtf) {
    const auto text = RtfReader::read(rtf);
    if (!text) {
        return {};
    }
    QString plain = text->string();
    plain.remove(QChar(0xFFFC));
    // Paragraph ends of every kind become line ends.
    plain.replace(QChar(0x2029), u'\n').replace(QChar(0x2028), u'\n').replace(u'\r', u'\n');
    return plain;
}

void track(const TemplateStore& store, const AnalyticsEvent& event) {
    if (const auto analytics = store.analyticsService()) {
        analytics->track(event);
    }
}

} // namespace

// ---- Errors ----------------------------------------------------------------------------------

TextExpanderImportError::TextExpanderImportError(Code code, QString message)
    : Error(QStringLiteral("penwick.templates.import"), code, std::move(message)) {}

TextExpanderImportError TextExpanderImportError::unreadable(const QString& reason) {
    return {Unreadable, QStringLiteral("File couldn't be read: ") + reason};
}

TextExpanderImportError TextExpanderImportError::notAPropertyList() {
    return {NotAPropertyList, QStringLiteral("File is not a valid TextExpander export.")};
}

TextExpanderImportError TextExpanderImportError::missingSnippetsArray() {
    return {MissingSnippetsArray,
            QStringLiteral("File doesn't contain any TextExpander snippets.")};
}

TextExpanderImportError TextExpanderImportError::emptyImport() {
    return {EmptyImport, QStringLiteral("No usable snippets found in this file.")};
}

TextExpanderImportError TextExpanderImportError::tooLarge() {
    return {TooLarge, QStringLiteral("File is too large to be a TextExpander export.")};
}

TextExpanderImportError TextExpanderImportError::notSaved() {
    return {NotSaved, QStringLiteral("The imported templates couldn't be saved. Try again.")};
}

// ---- Service ---------------------------------------------------------------------------------

const std::array<QString, 8>& TextExpanderImportService::collectionPalette() {
    static const std::array<QString, 8> palette{
        QStringLiteral("#FFB75E"), QStringLiteral("#7AC0FF"), QStringLiteral("#A0E1A9"),
        QStringLiteral("#F19FD7"), QStringLiteral("#FFDD66"), QStringLiteral("#B4A4F4"),
        QStringLiteral("#FFA59A"), QStringLiteral("#9FE6E0")};
    return palette;
}

TextExpanderImportService::TextExpanderImportService(std::shared_ptr<TemplateStore> store,
                                                     SerialWorker& worker, Scheduler& mainThread)
    : m_store(std::move(store)), m_worker(worker), m_mainThread(mainThread) {}

Task<ImportResult> TextExpanderImportService::importFrom(QUrl url, ImportProgress progress) {
    // Held to the end: the caller may drop its reference while the file is read.
    const auto self = shared_from_this();
    // Only named values in the awaited expressions: g++ 12 can destroy their temporaries twice.
    begin();
    ImportResult result;
    try {
        auto read = [path = localPath(url)] { return prepare(parse(path)); };
        auto reading = m_worker.run(read);
        Prepared prepared = co_await reading;
        auto storing = store(std::move(prepared), std::move(progress));
        result = co_await storing;
    } catch (const Error& error) {
        fail(error.userMessage());
        throw;
    } catch (const std::exception& error) {
        fail(QString::fromLocal8Bit(error.what()));
        throw;
    }
    co_return result;
}

void TextExpanderImportService::begin() {
    // The file's name is the user's own text: it stays out of the log.
    Log::info(Log::Category::app, QStringLiteral("TextExpander import started"));
    track(*m_store, analytics::templatesImportStarted{.source = kSource});
}

QString TextExpanderImportService::localPath(const QUrl& url) {
    if (!url.isLocalFile()) {
        throw TextExpanderImportError::unreadable(
            QStringLiteral("it is not a file on this computer."));
    }
    return url.toLocalFile();
}

TextExpanderImportService::Prepared TextExpanderImportService::prepare(ParsedImport parsed) {
    static const PlatformRichTextCodec codec;
    Prepared prepared;
    prepared.drafts.reserve(parsed.snippets.size());
    for (const ParsedSnippet& snippet : parsed.snippets) {
        NewTemplate draft{snippet.title, {}, snippet.snippetKeyword, true};
        draft.content.body = snippet.body;
        draft.content.richBody = snippet.rtfData;
        draft.content.richBodyOriginal = snippet.rtfData;
        if (snippet.rtfData && !codec.readAny(*snippet.rtfData)) {
            // Formatting nested past what the reader takes: the words come in as plain text, and
            // the export's own RTF stays beside them untouched.
            draft.content.richBody.reset();
            if (draft.content.body.isEmpty())
                draft.content.body = rtfPlainText(*snippet.rtfData).value_or(QString());
            ++prepared.withoutFormatting;
        } else {
            draft.content.body = TemplateStore::plainBody(draft.content);
        }
        prepared.drafts.push_back(std::move(draft));
    }
    prepared.parsed = std::move(parsed);
    return prepared;
}

Task<ImportResult> TextExpanderImportService::store(Prepared prepared, ImportProgress progress) {
    const ParsedImport& parsed = prepared.parsed;
    if (parsed.snippets.empty()) {
        throw TextExpanderImportError::emptyImport();
    }
    const auto [collection, created] = resolveCollection(parsed.groupName);
    const qint64 found = qint64(prepared.drafts.size());
    qint64 imported = 0;
    bool stopped = false;
    while (imported < found) {
        if (progress.token.isCancelled()) {
            stopped = true;
            break;
        }
        const qint64 part = std::min<qint64>(kImportPart, found - imported);
        const std::vector<NewTemplate> drafts(prepared.drafts.begin() + imported,
                                              prepared.drafts.begin() + imported + part);
        const auto added = m_store->addTemplatesPart(collection, drafts, imported, found);
        if (std::any_of(added.begin(), added.end(), [](const auto& result) {
                return result.outcome == ChangeOutcome::notSaved;
            })) {
            throw TextExpanderImportError::notSaved();
        }
        imported += part;
        if (progress.report)
            progress.report(imported, found);
        if (imported < found) {
            // The next part on a later turn: painting, input and a Cancel come first.
            auto pause = m_mainThread.sleep(std::chrono::milliseconds(0));
            co_await pause;
        }
    }
    Log::info(Log::Category::app,
              stopped ? QStringLiteral("TextExpander import stopped")
                      : QStringLiteral("TextExpander import completed"),
              {{QStringLiteral("imported"), QString::number(imported)},
               {QStringLiteral("found"), QString::number(found)},
               {QStringLiteral("withoutFormatting"), QString::number(prepared.withoutFormatting)},
               {QStringLiteral("skipped"), QString::number(parsed.skipped)},
               {QStringLiteral("collection"), TemplateStore::analyticsId(*collection)},
               {QStringLiteral("createdCollection"), booleanText(created)}});
    track(*m_store, analytics::templatesImportCompleted{.source = kSource,
                                                        .imported = imported,
                                                        .skipped = parsed.skipped,
                                                        .collectionCreated = created});
    co_return ImportResult{imported,
                           parsed.skipped,
                           collection->name(),
                           created,
                           stopped,
                           found,
                           stopped ? 0 : prepared.withoutFormatting};
}

void TextExpanderImportService::fail(const QString& reason) {
    track(*m_store, analytics::templatesImportFailed{.source = kSource, .reason = reason});
}

ParsedImport TextExpanderImportService::parse(const QString& path) {
    const QFileInfo info(path);
    QFile file(path);
    if (info.exists() && !info.isFile()) {
        // A folder, a device or a pipe: nothing an export is, and a pipe could block the reader.
        throw TextExpanderImportError::unreadable(QStringLiteral("it is not a regular file."));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw TextExpanderImportError::unreadable(file.errorString());
    }
    if (file.size() > kMaxFileBytes) {
        throw TextExpanderImportError::tooLarge();
    }
    const QByteArray data = file.read(kMaxFileBytes + 1);
    if (data.size() > kMaxFileBytes) {
        throw TextExpanderImportError::tooLarge();
    }
    if (file.error() != QFileDevice::NoError) {
        throw TextExpanderImportError::unreadable(file.errorString());
    }
    return parse(data, info.fileName());
}

ParsedImport TextExpanderImportService::parse(const QByteArray& data, const QString& fileName) {
    PropertyListReader::Limits limits;
    limits.maxBytes = kMaxFileBytes;
    const auto root = PropertyListReader::read(data, limits);
    if (!root || !root->dictionary()) {
        throw TextExpanderImportError::notAPropertyList();
    }
    ParsedImport parsed;
    if (const auto* group = root->value(u"groupInfo"); group && group->dictionary()) {
        if (const auto* name = group->value(u"groupName")) {
            parsed.groupName = name->string().value_or(QString()).trimmed();
        }
    }
    if (parsed.groupName.isEmpty()) {
        parsed.groupName = QFileInfo(fileName).completeBaseName();
    }
    const auto* snippets = root->value(u"snippetsTE2");
    const auto* entries = snippets ? snippets->array() : nullptr;
    if (!entries || std::any_of(entries->begin(), entries->end(),
                                [](const auto& entry) { return !entry.dictionary(); })) {
        throw TextExpanderImportError::missingSnippetsArray();
    }
    for (const PropertyListValue& entry : *entries) {
        if (auto snippet = parseSnippet(entry)) {
            parsed.snippets.push_back(std::move(*snippet));
        } else {
            ++parsed.skipped;
        }
    }
    return parsed;
}

std::optional<ParsedSnippet>
TextExpanderImportService::parseSnippet(const PropertyListValue& entry) {
    const auto text = [&entry](QStringView key) {
        const auto* value = entry.value(key);
        return value ? value->string() : std::nullopt;
    };
    if (const auto* type = entry.value(u"snippetType")) {
        if (const auto kind = type->integer(); kind && *kind != 0 && *kind != 1) {
            return std::nullopt;
        }
    }
    ParsedSnippet snippet;
    snippet.body = text(u"plainText").value_or(QString());
    if (const auto* extra = entry.value(u"extraInfo")) {
        if (const auto* rtf = extra->value(u"RTF")) {
            if (const auto source = rtf->string()) {
                snippet.rtfData = source->toUtf8();
            }
        }
    }
    if (snippet.body.isEmpty() && !snippet.rtfData) {
        return std::nullopt;
    }
    const QString abbreviation = text(u"abbreviation").value_or(QString());
    snippet.snippetKeyword = normalizedKeyword(abbreviation);
    // Most people never name their snippets: the abbreviation they type, or else the words
    // themselves, stand in for the name, so an unnamed snippet is not lost.
    snippet.title = text(u"label").value_or(QString()).trimmed();
    if (snippet.title.isEmpty()) {
        snippet.title = abbreviation.trimmed();
    }
    if (snippet.title.isEmpty()) {
        snippet.title = firstLine(snippet.body);
    }
    if (snippet.title.isEmpty() && snippet.rtfData) {
        snippet.title = firstLine(textOfRtf(*snippet.rtfData));
    }
    if (snippet.title.isEmpty() || isBlankTitle(snippet.title)) {
        return std::nullopt; // no text at all
    }
    return snippet;
}

std::optional<QString> TextExpanderImportService::normalizedKeyword(const QString& raw) {
    const QString lowered = raw.trimmed().toLower();
    qsizetype start = 0;
    while (start < lowered.size() && !isKeywordCharacter(lowered[start])) {
        ++start;
    }
    const QString keyword = lowered.mid(start);
    if (keyword.size() < 2 || keyword.size() > 32 ||
        !std::all_of(keyword.begin(), keyword.end(), isKeywordCharacter)) {
        return std::nullopt;
    }
    return keyword;
}

std::pair<std::shared_ptr<TemplateCategory>, bool>
TextExpanderImportService::resolveCollection(const QString& name) {
    const QString trimmed = name.trimmed();
    for (const auto& category : m_store->categories()) {
        if (category->name().trimmed().compare(trimmed, Qt::CaseInsensitive) == 0) {
            return {category, false};
        }
    }
    const auto& palette = collectionPalette();
    auto* random = QRandomGenerator::global();
    const QString color = palette[random->bounded(quint32(palette.size()))];
    const QString header = palette[random->bounded(quint32(palette.size()))];
    // The collection the store made is the one to fill, whatever its list shows afterwards.
    const auto added = m_store->addCategory(trimmed, color, header);
    if (added.outcome != ChangeOutcome::saved) {
        throw TextExpanderImportError::notSaved();
    }
    return {added.record, true};
}

qint64
TextExpanderImportService::createTemplates(const std::vector<ParsedSnippet>& snippets,
                                           const std::shared_ptr<TemplateCategory>& collection) {
    std::vector<NewTemplate> drafts;
    drafts.reserve(snippets.size());
    for (const ParsedSnippet& snippet : snippets) {
        TemplateContent content;
        content.body = snippet.body;
        content.richBody = snippet.rtfData;
        content.richBodyOriginal = snippet.rtfData;
        drafts.push_back({snippet.title, std::move(content), snippet.snippetKeyword});
    }
    // One template per snippet, as the user would add them one by one, written at once.
    const auto added = m_store->addTemplates(collection, drafts);
    if (std::any_of(added.begin(), added.end(),
                    [](const auto& result) { return result.outcome == ChangeOutcome::notSaved; })) {
        throw TextExpanderImportError::notSaved();
    }
    return qint64(snippets.size());
}

} // namespace penwick
