#include "foundation/ProgramModule.h"

#include "foundation/ProgramModules.h"

#include <QPluginLoader>
#include <QtDebug>

namespace penwick {

struct ProgramModuleLoader::Opened {
    // Deleting the loader leaves the module mapped (only unload() would take it away), so the
    // objects it made keep their code.
    std::unique_ptr<QPluginLoader> loader;
    QObject* root = nullptr;
    QString why;
};

ProgramModuleLoader::ProgramModuleLoader(QString name, QStringList folders)
    : m_name(std::move(name)), m_folders(std::move(folders)) {}

ProgramModuleLoader::~ProgramModuleLoader() = default;

QString ProgramModuleLoader::find() const {
    return m_folders.isEmpty() ? ProgramModules::find(m_name)
                               : ProgramModules::find(m_name, m_folders);
}

ProgramModuleLoader::Opened& ProgramModuleLoader::open() {
    std::call_once(m_once, [this] {
        m_opened = std::make_unique<Opened>();
        const QString path = find();
        if (path.isEmpty()) {
            m_opened->why = QStringLiteral("%1.so is missing").arg(m_name);
            return;
        }
        // Never unloaded: that would take the code of live objects with it.
        auto loader = std::make_unique<QPluginLoader>(path);
        loader->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        m_opened->root = loader->instance();
        if (m_opened->root)
            m_opened->loader = std::move(loader);
        else
            m_opened->why = loader->errorString();
    });
    if (!m_opened->root)
        std::call_once(m_reported, [this] {
            // Said once: the features over it each give their own error or go without.
            qWarning().noquote() << "A part of Penwick could not be opened:" << m_opened->why
                                 << "— reinstall Penwick.";
        });
    return *m_opened;
}

QObject* ProgramModuleLoader::instance(QString* why) {
    const Opened& opened = open();
    if (!opened.root && why)
        *why = opened.why;
    return opened.root;
}

void ProgramModuleLoader::preload() {
    const QString path = find();
    if (path.isEmpty())
        return;
    // A second handle on the same file: the plugin loader's dlopen() then finds it mapped.
    QLibrary library(path);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    (void)library.load();
}

} // namespace penwick
