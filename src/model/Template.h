#pragma once

#include "model/SyncedModel.h"
#include "model/TemplateContent.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class TemplateCategory;
class TemplateTranslation;
class TemplateVersion;

// One reusable piece of text with its rich forms, counters, order, keyword, versions and
// translations. Identity is the store's: two templates with equal content are different records.
class Template final : public SyncedModel<Template> {
public:
    // Stored properties in schema order.
    enum Property {
        Title,
        Body,
        RichBody,
        RichBodyJSON,
        RichBodyHTML,
        RichBodyOriginal,
        AnnotationsData,
        CurrentVersion,
        WordCount,
        CharCount,
        UsageCount,
        LastUsed,
        IsFavorite,
        IsPinned,
        SortOrder,
        Category,
        Versions,
        Translations,
        CreatedAt,
        StableId,
        SnippetKeyword,
        SourceLanguage,
        FirestoreId,
        OrgId,
        TeamId,
        CreatedBy,
        LastEditedBy,
        UpdatedAt,
        SyncVersion,
        SyncStateField,
        LastSyncedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    Template();

    // A new template as its creators make it; it is outside the store until inserted.
    static std::shared_ptr<Template> create(const QString& title, const TemplateContent& content,
                                            qint64 wordCount, qint64 charCount, qint64 sortOrder,
                                            const std::shared_ptr<TemplateCategory>& category,
                                            const std::optional<QString>& orgId);

    QString title() const { return text(Title); }
    void setTitle(const QString& value) { setText(Title, value); }
    QString body() const { return text(Body); }
    void setBody(const QString& value) { setText(Body, value); }
    std::optional<QByteArray> richBody() const { return optionalBytes(RichBody); }
    void setRichBody(const std::optional<QByteArray>& value) {
        setValue(RichBody, toVariant(value));
    }
    std::optional<QByteArray> richBodyJSON() const { return optionalBytes(RichBodyJSON); }
    void setRichBodyJSON(const std::optional<QByteArray>& value) {
        setValue(RichBodyJSON, toVariant(value));
    }
    std::optional<QString> richBodyHTML() const { return optionalText(RichBodyHTML); }
    void setRichBodyHTML(const std::optional<QString>& value) {
        setOptionalText(RichBodyHTML, value);
    }
    std::optional<QByteArray> richBodyOriginal() const { return optionalBytes(RichBodyOriginal); }
    void setRichBodyOriginal(const std::optional<QByteArray>& value) {
        setValue(RichBodyOriginal, toVariant(value));
    }
    std::optional<QByteArray> annotationsData() const { return optionalBytes(AnnotationsData); }
    void setAnnotationsData(const std::optional<QByteArray>& value) {
        setValue(AnnotationsData, toVariant(value));
    }
    qint64 currentVersion() const { return integer(CurrentVersion); }
    void setCurrentVersion(qint64 value) { setInteger(CurrentVersion, value); }
    qint64 wordCount() const { return integer(WordCount); }
    void setWordCount(qint64 value) { setInteger(WordCount, value); }
    qint64 charCount() const { return integer(CharCount); }
    void setCharCount(qint64 value) { setInteger(CharCount, value); }
    qint64 usageCount() const { return integer(UsageCount); }
    void setUsageCount(qint64 value) { setInteger(UsageCount, value); }
    std::optional<QDateTime> lastUsed() const { return optionalDate(LastUsed); }
    void setLastUsed(const std::optional<QDateTime>& value) {
        setValue(LastUsed, toVariant(value));
    }
    bool isFavorite() const { return boolean(IsFavorite); }
    void setIsFavorite(bool value) { setBoolean(IsFavorite, value); }
    bool isPinned() const { return boolean(IsPinned); }
    void setIsPinned(bool value) { setBoolean(IsPinned, value); }
    qint64 sortOrder() const { return integer(SortOrder); }
    void setSortOrder(qint64 value) { setInteger(SortOrder, value); }
    std::shared_ptr<TemplateCategory> category() const;
    void setCategory(const std::shared_ptr<TemplateCategory>& value);
    std::vector<std::shared_ptr<TemplateVersion>> versions() const;
    std::vector<std::shared_ptr<TemplateTranslation>> translations() const;
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QUuid stableId() const { return uuid(StableId); }
    void setStableId(const QUuid& value) { setValue(StableId, value); }
    std::optional<QString> snippetKeyword() const { return optionalText(SnippetKeyword); }
    void setSnippetKeyword(const std::optional<QString>& value) {
        setOptionalText(SnippetKeyword, value);
    }
    std::optional<QString> sourceLanguage() const { return optionalText(SourceLanguage); }
    void setSourceLanguage(const std::optional<QString>& value) {
        setOptionalText(SourceLanguage, value);
    }
    std::optional<QString> teamId() const { return optionalText(TeamId); }
    void setTeamId(const std::optional<QString>& value) { setOptionalText(TeamId, value); }
    std::optional<QString> lastEditedBy() const { return optionalText(LastEditedBy); }
    void setLastEditedBy(const std::optional<QString>& value) {
        setOptionalText(LastEditedBy, value);
    }
    std::optional<QDateTime> updatedAt() const { return optionalDate(UpdatedAt); }
    void setUpdatedAt(const std::optional<QDateTime>& value) {
        setValue(UpdatedAt, toVariant(value));
    }

    // The six content fields as one value.
    TemplateContent content() const;
};

} // namespace penwick
