#include "platform/ai/PromptTemplateLibrary.h"

#include "platform/ai/TemplateModel.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace penwick {

namespace {

const QString kSuffix = QStringLiteral(".prompt");
constexpr qint64 kLargestTemplate = 256 * 1024;

} // namespace

QString PromptTemplateLibrary::userDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Penwick/prompts");
}

PromptTemplateLibrary::PromptTemplateLibrary(QStringList directories)
    : m_directories(std::move(directories)) {}

std::shared_ptr<PromptTemplateLibrary> PromptTemplateLibrary::standard() {
    return std::make_shared<PromptTemplateLibrary>(
        QStringList{userDirectory(), builtInDirectory()});
}

bool PromptTemplateLibrary::isValidTemplateID(const QString& id) {
    static const QRegularExpression plain(
        QStringLiteral(R"(^[A-Za-z0-9_\-][A-Za-z0-9._\-]{0,127}$)"));
    return plain.match(id).hasMatch();
}

std::shared_ptr<const PromptTemplate> PromptTemplateLibrary::find(const QString& id) const {
    if (!isValidTemplateID(id)) {
        throw TemplateModelError(TemplateModelError::Kind::unknownTemplate,
                                 QStringLiteral("\"%1\" is not a prompt template name.").arg(id));
    }
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_cache.constFind(id); it != m_cache.constEnd()) {
            return it.value();
        }
    }
    for (const QString& directory : m_directories) {
        QFile file(directory + u'/' + id + kSuffix);
        if (!file.exists()) {
            continue;
        }
        if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestTemplate) {
            throw TemplateModelError(
                TemplateModelError::Kind::unknownTemplate,
                QStringLiteral("The prompt template file %1 cannot be read.").arg(file.fileName()));
        }
        auto parsed = std::make_shared<const PromptTemplate>(
            PromptTemplate::parse(QString::fromUtf8(file.readAll()), id));
        std::lock_guard lock(m_mutex);
        m_cache.insert(id, parsed);
        return parsed;
    }
    throw TemplateModelError(TemplateModelError::Kind::unknownTemplate,
                             QStringLiteral("Penwick has no prompt template \"%1\" for this AI "
                                            "provider.")
                                 .arg(id));
}

QStringList PromptTemplateLibrary::templateIDs(const QString& directory) {
    QStringList ids;
    for (const QString& name :
         QDir(directory).entryList({QStringLiteral("*.prompt")}, QDir::Files, QDir::Name)) {
        ids.append(name.chopped(kSuffix.size()));
    }
    return ids;
}

} // namespace penwick
