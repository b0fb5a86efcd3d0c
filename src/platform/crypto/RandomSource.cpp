#include "platform/crypto/RandomSource.h"

#include "platform/crypto/OpenSslApi.h"

#include <climits>

namespace penwick {

int SystemRandomSource::fill(unsigned char* out, qsizetype size) {
    while (size > 0) {
        const int chunk = size > INT_MAX ? INT_MAX : int(size);
        if (openSsl().RAND_bytes(out, chunk) != 1) {
            const unsigned long code = openSsl().ERR_get_error();
            openSsl().ERR_clear_error();
            // A status, not a promise of which: the library's code when it left one.
            const int status = int(code & INT_MAX);
            return status != 0 ? status : -1;
        }
        out += chunk;
        size -= chunk;
    }
    return 0;
}

SystemRandomSource& SystemRandomSource::instance() {
    static SystemRandomSource source;
    return source;
}

} // namespace penwick
