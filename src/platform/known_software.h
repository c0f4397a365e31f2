// Which known product a program file or an archive member is, from a
// known-software source named on the command line (an RDS version 3
// database, an RDS 2.x folder, or the CSV of an earlier audit made with
// --hash). The source is a host file: posix reads it (src/identify), sim
// answers from the table a test fills. One source is open at a time.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kKnownTextSize = 128;  // product, version, maker: cut at a character's end

// What the walk knows of one file. Digests in hex, of either case; "" when
// not known: an archive member has only the CRC-32 its header stores, a file
// that could not be read whole has none.
struct KnownFacts {
  const char* dosName;  // NAME.EXT; for a member, the last part of its name
  uint64_t size;
  const char* crc32;  // 8 digits
  const char* md5;    // 32
  const char* sha1;   // 40
};

enum class KnownMatch : uint8_t {
  kNone,
  kSha1,         // by the file's SHA-1
  kCrcSizeName,  // by CRC-32, size and name (members, and lists without SHA-1)
};
// The CSV's match cell: "sha1", "crc32+size+name" or "".
constexpr const char* KnownMatchText(KnownMatch match) {
  return match == KnownMatch::kSha1          ? "sha1"
         : match == KnownMatch::kCrcSizeName ? "crc32+size+name"
                                             : "";
}

// Texts in UTF-8 without control characters; all empty when unknown.
struct KnownProduct {
  char product[kKnownTextSize];
  char version[kKnownTextSize];
  char maker[kKnownTextSize];
  KnownMatch match;
};

enum class KnownOpen : uint8_t {
  kOpened,
  kNotUsable,   // not there, none of the three kinds, or lacking a column or an index
  kUnreadable,  // it could not be read (or its index built)
};
// Opens the source, closing one open before. indexDirectory: where an RDS
// 2.x folder's index is kept (the audit's output folder); building it
// writes one line to standard error, so open before the screen does. When
// it is refused, message has a one-line reason naming the source.
KnownOpen OpenKnownSoftware(const char* source, const char* indexDirectory, char* message,
                            size_t size);

enum class KnownLookup : uint8_t {
  kUnknown,  // not in the source (or no source open)
  kFound,    // product filled
  kFailed,   // the source could not be read: KnownSoftwareError says why
};
// Which product the file is. An empty file is never matched.
KnownLookup LookUpKnownSoftware(const KnownFacts& facts, KnownProduct* product);
const char* KnownSoftwareError();

void CloseKnownSoftware();

// The digest functions of OpenSSL's libcrypto (EVP) that
// support/content_digest.cpp makes the MD5, SHA-1 and SHA-256 of the facts
// with, loaded at their first use: a run that makes no digest (no --hash)
// does not load the library at start-up. posix opens it by its soname; the
// simulated PC, and the programs that use the digests without a platform
// (their tests and benchmark), link it (platform/sim/sim_digest.cpp).
struct evp_md_ctx_st;    // EVP_MD_CTX
struct evp_md_st;        // EVP_MD
struct ossl_lib_ctx_st;  // OSSL_LIB_CTX
struct engine_st;        // ENGINE
struct DigestEngine {
  evp_md_ctx_st* (*newContext)();
  void (*freeContext)(evp_md_ctx_st*);
  evp_md_st* (*fetch)(ossl_lib_ctx_st*, const char*, const char*);
  void (*freeAlgorithm)(evp_md_st*);
  int (*init)(evp_md_ctx_st*, const evp_md_st*, engine_st*);
  int (*update)(evp_md_ctx_st*, const void*, size_t);
  int (*finish)(evp_md_ctx_st*, unsigned char*, unsigned int*);
};
// The functions, loaded at the first call; nullptr when the library cannot
// be loaded (DigestEngineError says why).
const DigestEngine* UseDigestEngine();
const char* DigestEngineError();
