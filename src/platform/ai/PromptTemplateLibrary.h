#pragma once

#include "platform/ai/PromptTemplate.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace penwick {

// Where the chat backend finds its prompt templates: "<template id>.prompt" in each directory in
// turn, the user's own first, then the ones built into the program. A template is read once and
// kept for the life of the library.
class PromptTemplateLibrary {
public:
    // The templates compiled into the program's resources.
    static QString builtInDirectory() { return QStringLiteral(":/ai/prompts"); }
    // "$XDG_CONFIG_HOME/Penwick/prompts": a file here replaces the built-in one of its name.
    static QString userDirectory();

    explicit PromptTemplateLibrary(QStringList directories);
    // The user's directory, then the built-in one.
    static std::shared_ptr<PromptTemplateLibrary> standard();

    // The template of `id`. Throws TemplateModelError (unknownTemplate) when no directory holds
    // one, when the id is not a plain file name (letters, digits, ".", "_", "-", not starting
    // with "."), or when the file does not read.
    std::shared_ptr<const PromptTemplate> find(const QString& id) const;

    // The ids of the templates in `directory`, sorted.
    static QStringList templateIDs(const QString& directory);
    static bool isValidTemplateID(const QString& id);

    const QStringList& directories() const { return m_directories; }

private:
    QStringList m_directories;
    mutable std::mutex m_mutex;
    mutable QHash<QString, std::shared_ptr<const PromptTemplate>> m_cache;
};

} // namespace penwick
