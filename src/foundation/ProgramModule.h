#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace penwick {

// One of the program's modules (an engine it opens on first use, ProgramModules), opened the first
// time it is asked for from any thread and kept for the life of the process: the objects it makes
// run its code. A module that cannot be opened stays closed: instance() says why, and that is
// logged once as a warning.
class ProgramModuleLoader {
public:
    // `folders`: where to look; empty means the program's own module folders.
    explicit ProgramModuleLoader(QString name, QStringList folders = {});
    ~ProgramModuleLoader();
    ProgramModuleLoader(const ProgramModuleLoader&) = delete;
    ProgramModuleLoader& operator=(const ProgramModuleLoader&) = delete;

    // The module's root object; null when it cannot be opened, and then `why` says why.
    QObject* instance(QString* why = nullptr);
    // Maps the module and its libraries without making its root object: safe on a worker, so
    // that the first instance() on the main thread is quick. Never fails loudly; instance() will.
    void preload();
    const QString& name() const { return m_name; }

private:
    struct Opened;
    QString find() const;
    Opened& open();

    QString m_name;
    QStringList m_folders;
    std::once_flag m_once;
    std::once_flag m_reported;
    std::unique_ptr<Opened> m_opened;
};

// A module seen through the interface it offers, or an implementation linked in instead (tests
// and benches link the engines in and provide() them before first use).
template <typename Interface> class ProgramModule {
public:
    explicit ProgramModule(QString name, QStringList folders = {})
        : m_loader(std::move(name), std::move(folders)) {}

    Interface* get(QString* why = nullptr) {
        if (m_linked)
            return m_linked;
        QObject* root = m_loader.instance(why);
        if (!root)
            return nullptr;
        auto* offered = qobject_cast<Interface*>(root);
        if (!offered && why)
            *why = QStringLiteral("%1.so is of another version").arg(m_loader.name());
        return offered;
    }
    void preload() {
        if (!m_linked)
            m_loader.preload();
    }
    void provide(Interface* linked) { m_linked = linked; }
    bool isLinked() const { return m_linked != nullptr; }

private:
    ProgramModuleLoader m_loader;
    Interface* m_linked = nullptr;
};

// Hands `module` an engine of type Engine linked into the program, made once; for a linked
// engine's static initialiser (`const bool linked = provideLinked<Engine>(module);`).
template <typename Engine, typename Interface>
bool provideLinked(ProgramModule<Interface>& module) {
    static Engine engine;
    module.provide(&engine);
    return true;
}

} // namespace penwick
