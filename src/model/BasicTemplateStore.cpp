#include "model/BasicTemplateStore.h"

#include "logging/Log.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"

namespace penwick {

namespace {

struct Starter {
    const char* name;
    const char* colorHex;
    const char* headerColorHex;
    const char* title;
    const char* body;
};

// The starter library: four collections with one template each, in this order.
constexpr Starter kStarters[] = {
    {"Greetings", "34C759", "2EAD4F", "Welcome Greeting",
     "Hello! Thank you for reaching out. My name is [Name] and I'll be happy to help you today. "
     "How can I assist you?"},
    {"Follow-ups", "007AFF", "2B6CB8", "Follow-up Check",
     "Just checking in to see if everything is working as expected. Please don't hesitate to "
     "reach out if you need any further assistance \u2014 happy to help!"},
    {"General", "FF9500", "CC7700", "Thank You Note",
     "Thank you for your patience. We appreciate your understanding and are glad we could "
     "resolve this for you. Have a wonderful day!"},
    {"Meetings", "AF52DE", "8944AB", "Meeting Summary",
     "Here's a quick recap of our discussion today. Action items are listed below \u2014 please "
     "review and let me know if I missed anything."},
};

} // namespace

BasicTemplateStore::BasicTemplateStore(ModelContext& context, std::optional<QString> orgId)
    : m_context(context), m_orgId(std::move(orgId)) {
    fetchCategories();
}

void BasicTemplateStore::fetchCategories() {
    try {
        m_categories = m_context.fetch<TemplateCategory>(
            FetchDescriptor()
                .where(Predicate::equal(QStringLiteral("orgId"),
                                        m_orgId ? QVariant(*m_orgId) : QVariant()))
                .sortedBy(QStringLiteral("sortOrder")));
    } catch (const StoreError& error) {
        Log::error(Log::Category::app,
                   QStringLiteral("Fetching the collections failed — the list stays empty"), error,
                   {{QStringLiteral("error"), error.detail()}});
        m_categories.clear();
    }
}

void BasicTemplateStore::seedDefaultContent() {
    qint64 sortOrder = 0;
    for (const Starter& starter : kStarters) {
        auto category = TemplateCategory::create(
            QString::fromUtf8(starter.name), QString::fromUtf8(starter.colorHex),
            QString::fromUtf8(starter.headerColorHex), true, sortOrder++, m_orgId);
        TemplateContent content;
        content.body = QString::fromUtf8(starter.body);
        Template::create(QString::fromUtf8(starter.title), content, 0, 0, 0, category, m_orgId);
        m_context.insert(category);
    }
}

void BasicTemplateStore::save() {
    try {
        m_context.save();
    } catch (const StoreError& error) {
        Log::error(Log::Category::app, QStringLiteral("Failed to save templates"), error,
                   {{QStringLiteral("error"), error.detail()}});
    }
}

} // namespace penwick
