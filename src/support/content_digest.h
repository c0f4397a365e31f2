// Content digests of one file, fed as it is read: CRC-32 (zlib), MD5, SHA-1
// and SHA-256 (OpenSSL's EVP), finished into lower-case hex texts. Used for
// the CSV's hash columns and as the facts a known-software source is asked
// about. Computation only: the caller reads the bytes.
#pragma once
#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

constexpr size_t kCrc32TextSize = 9;    // 8 digits and the terminator
constexpr size_t kMd5TextSize = 33;     // 32
constexpr size_t kSha1TextSize = 41;    // 40
constexpr size_t kSha256TextSize = 65;  // 64

struct DigestTexts {
  char crc32[kCrc32TextSize] = "";
  char md5[kMd5TextSize] = "";
  char sha1[kSha1TextSize] = "";
  char sha256[kSha256TextSize] = "";
};

// The running state. Made once and reused for file after file: its three
// EVP contexts are allocated by the constructor only.
struct ContentDigest {
  ContentDigest();
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;

  evp_md_ctx_st* md5 = nullptr;
  evp_md_ctx_st* sha1 = nullptr;
  evp_md_ctx_st* sha256 = nullptr;
  uint32_t crc = 0;
  uint64_t length = 0;  // bytes fed since the start
  bool failed = false;  // a digest could not be made (e.g. MD5 refused by a FIPS provider)
};

// Starts a new file, dropping whatever was fed before.
void StartDigest(ContentDigest& digest);
// Feeds the next bytes, in pieces of any size.
void FeedDigest(ContentDigest& digest, const void* bytes, size_t length);
// The four texts of everything fed since the start. False, with every text
// empty, when a digest failed; the state then needs StartDigest again.
bool FinishDigest(ContentDigest& digest, DigestTexts* texts);
