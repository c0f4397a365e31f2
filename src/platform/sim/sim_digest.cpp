// libcrypto linked, for the simulated PC and for the programs that use the
// digests without a platform (their tests and benchmark).
#include <openssl/evp.h>

#include "platform/known_software.h"

namespace {

// EVP_MD_CTX_new and the others, as they are.
constexpr DigestEngine kLinked = {EVP_MD_CTX_new,    EVP_MD_CTX_free,   EVP_MD_fetch,
                                  EVP_MD_free,       EVP_DigestInit_ex, EVP_DigestUpdate,
                                  EVP_DigestFinal_ex};

}  // namespace

const DigestEngine* UseDigestEngine() { return &kLinked; }

const char* DigestEngineError() { return ""; }
