// zlib's crc32 and OpenSSL's EVP digests behind one feed. The EVP functions
// come from the platform (platform/known_software.h), which loads libcrypto at
// the first digest.
#include "support/content_digest.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <climits>

#include "platform/known_software.h"

namespace {

// Fetched once: EVP_md5() and the like look the algorithm up at every init.
// All null when libcrypto cannot be loaded.
struct Algorithms {
  const DigestEngine* evp = UseDigestEngine();
  EVP_MD* md5 = evp ? evp->fetch(nullptr, "MD5", nullptr) : nullptr;
  EVP_MD* sha1 = evp ? evp->fetch(nullptr, "SHA1", nullptr) : nullptr;
  EVP_MD* sha256 = evp ? evp->fetch(nullptr, "SHA256", nullptr) : nullptr;
  ~Algorithms() {
    if (!evp) return;
    evp->freeAlgorithm(md5);
    evp->freeAlgorithm(sha1);
    evp->freeAlgorithm(sha256);
  }
};

const Algorithms& Fetched() {
  static const Algorithms algorithms;
  return algorithms;
}

// Not through Fetched(): a digest made once for the run is freed after the
// algorithms are, at exit.
const DigestEngine* Evp() { return UseDigestEngine(); }

EVP_MD_CTX* NewContext() { return Evp() ? Evp()->newContext() : nullptr; }

bool Init(EVP_MD_CTX* context, const EVP_MD* algorithm) {
  return context && algorithm && Evp()->init(context, algorithm, nullptr) == 1;
}

void PutHex(char* text, const unsigned char* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  text[2 * length] = '\0';
}

bool FinishOne(EVP_MD_CTX* context, char* text, size_t size) {
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (Evp()->finish(context, value, &length) != 1 || 2 * length + 1 != size) return false;
  PutHex(text, value, length);
  return true;
}

}  // namespace

ContentDigest::ContentDigest() : md5(NewContext()), sha1(NewContext()), sha256(NewContext()) {
  StartDigest(*this);
}

ContentDigest::~ContentDigest() {
  if (!Evp()) return;
  Evp()->freeContext(md5);
  Evp()->freeContext(sha1);
  Evp()->freeContext(sha256);
}

void StartDigest(ContentDigest& digest) {
  const Algorithms& algorithms = Fetched();
  digest.crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  digest.length = 0;
  digest.failed = !Init(digest.md5, algorithms.md5) || !Init(digest.sha1, algorithms.sha1) ||
                  !Init(digest.sha256, algorithms.sha256);
}

void FeedDigest(ContentDigest& digest, const void* bytes, size_t length) {
  if (digest.failed) return;
  const auto* at = static_cast<const unsigned char*>(bytes);
  digest.length += length;
  while (length > 0) {
    // crc32 takes an unsigned int length.
    uInt piece = length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
    digest.crc = static_cast<uint32_t>(crc32(digest.crc, at, piece));
    const DigestEngine* evp = Evp();
    if (evp->update(digest.md5, at, piece) != 1 || evp->update(digest.sha1, at, piece) != 1 ||
        evp->update(digest.sha256, at, piece) != 1) {
      digest.failed = true;
      return;
    }
    at += piece;
    length -= piece;
  }
}

bool FinishDigest(ContentDigest& digest, DigestTexts* texts) {
  *texts = DigestTexts{};
  unsigned char crc[4] = {
      static_cast<unsigned char>(digest.crc >> 24), static_cast<unsigned char>(digest.crc >> 16),
      static_cast<unsigned char>(digest.crc >> 8), static_cast<unsigned char>(digest.crc)};
  bool ok = !digest.failed && FinishOne(digest.md5, texts->md5, kMd5TextSize) &&
            FinishOne(digest.sha1, texts->sha1, kSha1TextSize) &&
            FinishOne(digest.sha256, texts->sha256, kSha256TextSize);
  digest.failed = true;  // a finished context takes no more bytes
  if (!ok) {
    *texts = DigestTexts{};
    return false;
  }
  PutHex(texts->crc32, crc, 4);
  return true;
}
