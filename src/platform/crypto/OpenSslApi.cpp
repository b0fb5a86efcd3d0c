#include "platform/crypto/OpenSslApi.h"

namespace penwick {

const OpenSslApi& openSsl() {
    static const OpenSslApi* const table = [] {
        static SystemLibrary lib(PENWICK_SONAME_CRYPTO);
        static OpenSslApi api;
        PENWICK_OPENSSL_FUNCTIONS(PENWICK_FIND_SYSTEM_FUNCTION)
        return lib.complete() ? &api : nullptr;
    }();
    return requiredSystemTable(table, PENWICK_SONAME_CRYPTO);
}

} // namespace penwick
