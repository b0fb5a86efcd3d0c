// Saving the helper panel's captured selection as a new template.

#include "helper/HelperWickViewModel.h"

#include "foundation/NotificationCenter.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "platform/store/ModelContext.h"
#include "platform/text/RichTextPackage.h"
#include "platform/text/TextAttributes.h"
#include "templates/LibraryText.h"

#include <QRegularExpression>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::helperWick;

// "StoreError" for a penwick::StoreError: what analytics call the error's type.
QString unqualifiedTypeName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    const qsizetype separator = name.lastIndexOf(QLatin1String("::"));
    return separator < 0 ? name : name.mid(separator + 2);
}

// The attachments of a stored rich body (the package form, else RTF); 0 when it reads as
// neither.
qint64 attachmentCount(const std::optional<QByteArray>& richBody) {
    if (!richBody) {
        return 0;
    }
    const std::optional<AttributedText> text = RichTextPackage::readAny(*richBody);
    if (!text) {
        return 0;
    }
    qint64 count = 0;
    text->enumerateAttribute(TextKey::Attachment, text->fullRange(),
                             [&count](const QVariant& value, TextRange) {
                                 if (value.userType() == qMetaTypeId<TextAttachment>()) {
                                     ++count;
                                 }
                                 return true;
                             });
    return count;
}

} // namespace

std::optional<SavedSelection>
HelperWickViewModel::saveAsTemplate(const QString& name,
                                    const std::shared_ptr<TemplateCategory>& category,
                                    const std::optional<QString>& snippetKeyword) {
    const std::optional<QString> captured = m_capturedText;
    if (!captured || !category) {
        return std::nullopt;
    }
    const std::optional<QByteArray> capturedRichBody = m_capturedRichBody;
    const std::optional<QString> capturedHTML = m_capturedHTML;

    QString text = *captured;
    if (!capturedRichBody && !capturedHTML) {
        static const QRegularExpression blankLines(QStringLiteral("\n{2,}"));
        if (blankLines.isValid()) {
            text.replace(blankLines, QStringLiteral("\n"));
        }
    }
    const QString title = firstGraphemes(name, kTitleCharacterLimit);

    TemplateContent content;
    bool truncated = false;
    bool imagesDropped = false;
    if (LibraryText::characterCount(text) > kBodyCharacterLimit) {
        content.body = firstGraphemes(text, kBodyCharacterLimit);
        truncated = true;
        imagesDropped = capturedRichBody.has_value();
        Log::warning(
            kCategory, QStringLiteral("Template body truncated — rich body dropped if present"),
            {{QStringLiteral("original"), QString::number(LibraryText::characterCount(*captured))},
             {QStringLiteral("limit"), QString::number(kBodyCharacterLimit)},
             {QStringLiteral("hadRichBody"), booleanText(capturedRichBody.has_value())}});
    } else {
        content.body = text;
        content.richBody = capturedRichBody;
        content.richBodyHTML = capturedHTML;
        content.richBodyOriginal = capturedRichBody;
    }
    const qint64 wordCount = LibraryText::wordCount(content.body);
    const qint64 charCount = LibraryText::characterCount(content.body);

    // What this save changes, so that a refused save can take back exactly that.
    std::vector<std::pair<std::shared_ptr<Template>, qint64>> previousOrders;
    for (const auto& item : category->templates()) {
        previousOrders.emplace_back(item, item->sortOrder());
        item->setSortOrder(item->sortOrder() + 1);
    }
    auto created = Template::create(title, content, wordCount, charCount, 0, category, m_orgId);
    created->setSnippetKeyword(snippetKeyword);
    created = m_modelContext.insert(created);

    try {
        m_modelContext.save();
    } catch (const std::exception& e) {
        // The context is shared with the editor and the indexers: only this save's own changes
        // are undone, their pending changes stay.
        m_modelContext.remove(created);
        for (const auto& [item, order] : previousOrders) {
            item->setSortOrder(order);
        }
        const QString trimmedName = name.trimmed();
        track(analytics::saveAsTemplateFailed{.errorType = unqualifiedTypeName(e),
                                              .hasName = !trimmedName.isEmpty()});
        const LogError error(e);
        Log::error(
            kCategory, QStringLiteral("Model store save failed — rolled back"), error,
            {{QStringLiteral("op"), QStringLiteral("saveAsTemplate")},
             {QStringLiteral("nameLength"), QString::number(LibraryText::characterCount(name))},
             {QStringLiteral("error"), error.description()}});
        return std::nullopt;
    }

    track(analytics::templateSavedFromHelperWick{
        .templateId = TemplateStore::analyticsId(*created),
        .categoryId = TemplateStore::analyticsId(*category),
        .hasSnippet = snippetKeyword.has_value(),
        .hasRichBody = created->richBody().has_value(),
        .attachmentCount = attachmentCount(created->richBody()),
        .imagesDroppedToCap = imagesDropped,
        .wordCount = wordCount,
        .charCount = charCount});
    Log::info(kCategory, QStringLiteral("Template saved from HelperWick"),
              {{QStringLiteral("nameLength"), QString::number(LibraryText::characterCount(name))},
               {QStringLiteral("category"), TemplateStore::analyticsId(*category)},
               {QStringLiteral("hasRichBody"), booleanText(capturedRichBody.has_value())}});
    // The keyword expands from the moment the panel says the template is saved: the cache takes
    // it now rather than at the rebuild an unexplained change would cost, 300 ms on.
    const auto store = m_templateStore.lock();
    const bool cacheCurrent = store && store->keepKeywordCacheCurrent(*created);
    m_notifications.post(QString::fromLatin1(TemplateStore::kTemplateDidChange),
                         cacheCurrent
                             ? QVariant(QString::fromLatin1(TemplateStore::kKeywordCacheCurrent))
                             : QVariant());
    return SavedSelection{created, truncated};
}

} // namespace penwick
