#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Error.h"
#include "foundation/Task.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace penwick {

struct NewTemplate;
class PropertyListValue;
class Scheduler;
class SerialWorker;
class TemplateCategory;
class TemplateStore;

// One usable snippet of an export.
struct ParsedSnippet {
    // Never empty: the snippet's label, else its abbreviation, else the first line of its text.
    QString title;
    // The abbreviation as a snippet keyword; none when it cannot be one.
    std::optional<QString> snippetKeyword;
    // The plain text exactly as stored; empty when the snippet has only formatted text.
    QString body;
    // The formatted text as RTF bytes, unchecked.
    std::optional<QByteArray> rtfData;

    friend bool operator==(const ParsedSnippet&, const ParsedSnippet&) = default;
};

struct ParsedImport {
    QString groupName;
    std::vector<ParsedSnippet> snippets;
    // Snippet entries dropped: of another type, or without any text.
    qint64 skipped = 0;

    friend bool operator==(const ParsedImport&, const ParsedImport&) = default;
};

struct ImportResult {
    qint64 imported = 0;
    qint64 skipped = 0;
    QString collectionName;
    bool collectionWasCreated = false;
    // Stopped by Cancel: `imported` of `found` are in, the rest are not.
    bool stopped = false;
    qint64 found = 0;
    // Imported with their text alone: their formatting could not be read.
    qint64 withoutFormatting = 0;

    friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

// What a long import tells as it goes, and how it is stopped.
struct ImportProgress {
    // On the main thread: templates written so far, of the snippets found.
    std::function<void(qint64 done, qint64 found)> report;
    // Cancel: the import stops before its next part; what is in stays.
    CancellationToken token;
};

// Why an import failed; userMessage() is the sentence to show.
class TextExpanderImportError : public Error {
public:
    enum Code {
        Unreadable = 1,
        NotAPropertyList,
        MissingSnippetsArray,
        EmptyImport,
        TooLarge,
        NotSaved,
    };

    static TextExpanderImportError unreadable(const QString& reason);
    static TextExpanderImportError notAPropertyList();
    static TextExpanderImportError missingSnippetsArray();
    static TextExpanderImportError emptyImport();
    static TextExpanderImportError tooLarge();
    // The templates or their collection could not be written to the library.
    static TextExpanderImportError notSaved();

    Code kind() const { return Code(code()); }
    friend bool operator==(const TextExpanderImportError& a, const TextExpanderImportError& b) {
        return a.code() == b.code() && a.message() == b.message();
    }

private:
    TextExpanderImportError(Code code, QString message);
};

// Turns one TextExpander snippet export (a property list, ".textexpander") into a collection of
// templates of a store: the export's group becomes the collection (an existing one of the same
// name, ignoring case, or a new one) and every usable snippet a template, through the store's
// own operations. The file is read and parsed, and each snippet's plain text worked out, on
// `worker`; the templates go into the store on the main thread, kImportPart a turn of the event
// loop, so a large export never holds the window up, with progress told and Cancel heard between
// parts. A snippet whose formatting cannot be read (RTF nested past the reader's limits) comes in
// with its words as plain text, and the result counts it. One service serves one import.
class TextExpanderImportService : public std::enable_shared_from_this<TextExpanderImportService> {
public:
    static constexpr qsizetype kMaxFileBytes = 64 * 1024 * 1024;
    // Templates written a turn.
    static constexpr qsizetype kImportPart = 250;
    static constexpr int kMaxTitleCharacters = 80;
    // The colours a new collection draws from, each independently.
    static const std::array<QString, 8>& collectionPalette();

    TextExpanderImportService(std::shared_ptr<TemplateStore> store, SerialWorker& worker,
                              Scheduler& mainThread);

    const std::shared_ptr<TemplateStore>& templateStore() const { return m_store; }

    // Imports the export at `url` (a local file). Throws TextExpanderImportError, or the
    // worker's error when it cannot take the work; what the store holds changes only once the
    // whole file has been read and found to hold snippets.
    Task<ImportResult> importFrom(QUrl url, ImportProgress progress = {});

    // The parsed export at `path`, or TextExpanderImportError. Callable on any thread.
    static ParsedImport parse(const QString& path);
    // The parsed export `data`; `fileName` names the collection when the export names none.
    static ParsedImport parse(const QByteArray& data, const QString& fileName);
    // One snippet entry, or none when it is skipped.
    static std::optional<ParsedSnippet> parseSnippet(const PropertyListValue& snippet);
    // An abbreviation as a snippet keyword: lower case, leading punctuation dropped, 2 to 32
    // ASCII letters and digits; none otherwise.
    static std::optional<QString> normalizedKeyword(const QString& raw);

    // The collection the templates go to, and whether the import made it. Throws NotSaved when
    // a new collection could not be written.
    std::pair<std::shared_ptr<TemplateCategory>, bool> resolveCollection(const QString& name);
    // Adds one template per snippet; the number handed to the store. Throws NotSaved when one
    // could not be written.
    qint64 createTemplates(const std::vector<ParsedSnippet>& snippets,
                           const std::shared_ptr<TemplateCategory>& collection);

    // The templates a parsed export makes, their plain bodies worked out (any thread).
    struct Prepared {
        ParsedImport parsed;
        std::vector<NewTemplate> drafts;
        qint64 withoutFormatting = 0;
    };
    static Prepared prepare(ParsedImport parsed);

private:
    void begin();
    static QString localPath(const QUrl& url);
    // Fills the store from a prepared export, a part a turn, then logs and reports the import.
    Task<ImportResult> store(Prepared prepared, ImportProgress progress);
    void fail(const QString& reason);

    std::shared_ptr<TemplateStore> m_store;
    SerialWorker& m_worker;
    Scheduler& m_mainThread;
};

} // namespace penwick
