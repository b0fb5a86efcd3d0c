#include "foundation/SystemLibrary.h"

#include <QtDebug>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace penwick {

namespace {

int bindingFlags(SystemLibrary::Binding binding) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' allocator must see every library's calls: it refuses deep binding.
    (void)binding;
    return 0;
#else
    return binding == SystemLibrary::Binding::ownFirst ? RTLD_DEEPBIND : 0;
#endif
}

} // namespace

bool SystemLibrary::open() {
    std::call_once(m_once, [this] {
        // Kept open for the life of the process; its names are looked up in it alone.
        m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL | bindingFlags(m_binding));
        if (!m_handle) {
            m_complete = false;
            qWarning().noquote() << "The system library" << m_soname
                                 << "could not be opened:" << ::dlerror();
        }
    });
    return m_handle != nullptr;
}

void* SystemLibrary::symbol(const char* name) {
    if (!open())
        return nullptr;
    void* found = ::dlsym(m_handle, name);
    if (!found) {
        m_complete = false;
        qWarning().noquote() << "The system library" << m_soname << "lacks" << name
                             << "— it is of another version than Penwick was built for.";
    }
    return found;
}

void endForMissingLibrary(const char* soname) {
    std::fprintf(stderr,
                 "penwick: the system library %s is missing or of another version.\n"
                 "Reinstall Penwick (its package installs what it needs), then start it again.\n",
                 soname);
    std::fflush(stderr);
    // As the dynamic loader ended a program whose library was missing. The start opens these
    // libraries ahead, so this happens before anything has been written.
    std::_Exit(127);
}

} // namespace penwick
