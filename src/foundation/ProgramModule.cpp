#include "foundation/ProgramModule.h"

#include "foundation/ProgramModules.h"

#include <QPluginLoader>
#include <QtDebug>

namespace penwick {

struct ProgramModuleLoader::Opened {
    QObject* root = nullptr;
    QString why;
};

ProgramModuleLoader::ProgramModuleLoader(QString name, QStringList folders)
    : m_name(std::move(name)), m_folders(std::move(folders)) {}

// The module itself stays mapped: objects it made may outlive any owner of the loader.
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
        // Never deleted: unloading would take the code of live objects with it.
        auto* loader = new QPluginLoader(path);
        loader->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        m_opened->root = loader->instance();
        if (!m_opened->root) {
            m_opened->why = loader->errorString();
            delete loader;
        }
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
