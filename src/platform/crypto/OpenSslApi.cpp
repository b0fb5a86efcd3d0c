#include "platform/crypto/OpenSslApi.h"

namespace penwick {

const OpenSslApi& openSsl() {
    static SystemLibrary library(PENWICK_SONAME_CRYPTO, SystemLibrary::Binding::ownFirst);
    static OpenSslApi api;
    static const bool found = PENWICK_FILL_SYSTEM_TABLE(api, library, PENWICK_OPENSSL_FUNCTIONS);
    return requiredSystemTable(found ? &api : nullptr, PENWICK_SONAME_CRYPTO);
}

} // namespace penwick
