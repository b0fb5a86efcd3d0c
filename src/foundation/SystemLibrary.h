#pragma once

#include <mutex>

// A library of the system that the program opens when it first calls into it, instead of the
// dynamic loader opening it before `main`: each library loaded at start makes every symbol lookup
// of the start longer, and the first window waits for all of them. Its functions are kept in a
// table, looked up once by name. The build links no such library; it compiles against its
// headers and names its soname (cmake: penwick_opened_library).
//
// A table lists its functions once, for its members and their look-up:
//
//   #define PENWICK_SQLITE_FUNCTIONS(F) F(sqlite3_open_v2) F(sqlite3_close)
//   struct SqliteApi { PENWICK_SQLITE_FUNCTIONS(PENWICK_SYSTEM_FUNCTION) };
//
//   const SqliteApi* SqliteApi::find() {
//       static SystemLibrary lib(PENWICK_SONAME_SQLITE);
//       static SqliteApi api;
//       static const bool ok = PENWICK_FILL_SYSTEM_TABLE(api, lib, PENWICK_SQLITE_FUNCTIONS);
//       return ok ? &api : nullptr;
//   }
//
// and a call reads `api->sqlite3_open_v2(...)`.

// A member of a table: a pointer to the system's function `name` (or its object, for data).
#define PENWICK_SYSTEM_FUNCTION(name) decltype(&::name) name = nullptr;
// Looks up the members FUNCTIONS of `table` in `library`: whether all of them were found. A table
// over several libraries fills its part from each in turn.
#define PENWICK_FILL_SYSTEM_TABLE(table, library, FUNCTIONS)                                       \
    [](auto& api, ::penwick::SystemLibrary& lib) {                                                 \
        FUNCTIONS(PENWICK_FIND_SYSTEM_FUNCTION)                                                    \
        return lib.complete();                                                                     \
    }(table, library)
#define PENWICK_FIND_SYSTEM_FUNCTION(name)                                                         \
    api.name = reinterpret_cast<decltype(api.name)>(lib.symbol(#name));

namespace penwick {

class SystemLibrary {
public:
    // How the library's references to names bind once it is opened.
    enum class Binding {
        // As the program's own libraries do: the program and what it loaded first. Needed
        // where the program defines a name the library must call instead of its own.
        program,
        // Within the library and its own dependencies first. Most of a library's references are
        // to its own functions, and each would otherwise be looked up through every library the
        // program loaded: opening libcrypto takes a third of the time. Only for a self-contained
        // C library that nothing interposes on.
        ownFirst,
    };

    explicit SystemLibrary(const char* soname, Binding binding = Binding::program)
        : m_soname(soname), m_binding(binding) {}
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // Opens the library once, from whichever thread asks first; the others wait for it. Whether
    // the system has it.
    bool open();
    // The address of `name` in the library (opening it first); null when the library or the
    // name is missing, which is logged.
    void* symbol(const char* name);
    // Whether the library opened and every name looked up so far was found.
    bool complete() const { return m_complete; }
    const char* soname() const { return m_soname; }

private:
    const char* m_soname;
    Binding m_binding;
    std::once_flag m_once;
    void* m_handle = nullptr;
    bool m_complete = true; // written by the thread filling the library's table
};

// For a library the program cannot run without (its store, its cryptography): the table, or the
// program ends with a message that names the missing library, as the dynamic loader did when the
// program linked it.
template <typename Api> const Api& requiredSystemTable(const Api* table, const char* soname);
[[noreturn]] void endForMissingLibrary(const char* soname);

template <typename Api> const Api& requiredSystemTable(const Api* table, const char* soname) {
    if (!table)
        endForMissingLibrary(soname);
    return *table;
}

} // namespace penwick
