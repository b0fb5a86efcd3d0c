#pragma once

#include "foundation/SystemLibrary.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace penwick {

// The OpenSSL functions Penwick calls, from the system's libcrypto opened on first use.
#define PENWICK_OPENSSL_FUNCTIONS(F)                                                               \
    F(CRYPTO_memcmp)                                                                               \
    F(ERR_clear_error)                                                                             \
    F(ERR_get_error)                                                                               \
    F(ERR_peek_last_error)                                                                         \
    F(ERR_reason_error_string)                                                                     \
    F(EVP_CIPHER_CTX_ctrl)                                                                         \
    F(EVP_CIPHER_CTX_free)                                                                         \
    F(EVP_CIPHER_CTX_new)                                                                          \
    F(EVP_DecryptFinal_ex)                                                                         \
    F(EVP_DecryptInit_ex)                                                                          \
    F(EVP_DecryptUpdate)                                                                           \
    F(EVP_Digest)                                                                                  \
    F(EVP_EncryptFinal_ex)                                                                         \
    F(EVP_EncryptInit_ex)                                                                          \
    F(EVP_EncryptUpdate)                                                                           \
    F(EVP_KDF_CTX_free)                                                                            \
    F(EVP_KDF_CTX_new)                                                                             \
    F(EVP_KDF_derive)                                                                              \
    F(EVP_KDF_fetch)                                                                               \
    F(EVP_KDF_free)                                                                                \
    F(EVP_aes_256_gcm)                                                                             \
    F(EVP_sha256)                                                                                  \
    F(OPENSSL_cleanse)                                                                             \
    F(OSSL_PARAM_construct_end)                                                                    \
    F(OSSL_PARAM_construct_octet_string)                                                           \
    F(OSSL_PARAM_construct_utf8_string)                                                            \
    F(PKCS5_PBKDF2_HMAC)                                                                           \
    F(RAND_bytes)

struct OpenSslApi {
    PENWICK_OPENSSL_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)
};

// The table; without it no secret can be kept or read, so a system without libcrypto ends the
// program at the first call (the start makes it, openSystemLibrariesAhead).
const OpenSslApi& openSsl();

} // namespace penwick
