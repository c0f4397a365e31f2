// The lookups in the open known-software source, the same on every platform.
#include "platform/known_software.h"

#include <string>

#include "identify/known_source.h"
#include "identify/known_text.h"
#include "platform/known_backend.h"

namespace {

// One source and one error text serve the whole process: KnownSoftwareUse replaces the source,
// LookUpKnownSoftware queries it and keeps the reason when that fails.
struct KnownState {
  std::unique_ptr<KnownSource> source;
  std::string error;  // of the last lookup that failed
};
KnownState known;

// A null name or digest is passed on as "", the form KnownFacts uses for not known.
const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

void KnownSoftwareUse(std::unique_ptr<KnownSource> source) {
  known.source = std::move(source);
  // A failure of the previous source must not be reported for the new one.
  known.error.clear();
}

KnownLookup LookUpKnownSoftware(const KnownFacts& facts, KnownProduct* product) {
  *product = KnownProduct{};
  if (!known.source) return KnownLookup::kUnknown;
  FileFacts file{OrEmpty(facts.dosName), facts.size, OrEmpty(facts.crc32), OrEmpty(facts.md5),
                 OrEmpty(facts.sha1)};
  KnownAnswer answer;
  LookUpResult result = LookUpKnown(*known.source, file, &answer);
  if (result == LookUpResult::kFailed) {
    // Stays until the next failed lookup or change of source; a later lookup that succeeds does
    // not clear it.
    known.error = known.source->error();
    return KnownLookup::kFailed;
  }
  if (result == LookUpResult::kUnknown) return KnownLookup::kUnknown;
  CopyCut(product->product, sizeof product->product, answer.product);
  CopyCut(product->version, sizeof product->version, answer.version);
  CopyCut(product->maker, sizeof product->maker, answer.maker);
  product->match = answer.match == MatchKind::kSha1 ? KnownMatch::kSha1 : KnownMatch::kCrcSizeName;
  return KnownLookup::kFound;
}

// The pointer is into known.error, so copy the text before another lookup or a change of source.
const char* KnownSoftwareError() { return known.error.c_str(); }

void CloseKnownSoftware() { KnownSoftwareUse(nullptr); }
