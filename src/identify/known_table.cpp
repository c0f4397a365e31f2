/*
 * Holds the entries in one vector and finds them through two hash maps, by SHA-1 and by a joined
 * text key. The maps store positions, which stay valid when the vector grows. Add brings digests
 * to the lower-case form the searches use, so a plain string comparison decides; product texts are
 * cleaned only when an answer is given.
 */
#include "identify/known_table.h"

#include "identify/known_text.h"

namespace {

// CRC-32, size and upper-case name as one key.
std::string CrcNameKey(std::string_view crc32, uint64_t size, std::string_view dosName) {
  // For example 0a1b2c3d:1024:SETUP.EXE.
  return LowerHex(crc32) + ":" + std::to_string(size) + ":" + UpperDosName(dosName);
}

}  // namespace

void KnownTable::Add(KnownEntry entry) {
  entry.crc32 = IsHexDigest(entry.crc32, 8) ? LowerHex(entry.crc32) : "";
  entry.md5 = IsHexDigest(entry.md5, 32) ? LowerHex(entry.md5) : "";
  entry.sha1 = IsHexDigest(entry.sha1, 40) ? LowerHex(entry.sha1) : "";
  size_t index = entries_.size();
  // emplace leaves an existing key alone, so a later entry with the same SHA-1 does not displace
  // the first.
  if (!entry.sha1.empty()) bySha1_.emplace(entry.sha1, index);
  if (!entry.crc32.empty())
    byCrcName_[CrcNameKey(entry.crc32, entry.size, entry.dosName)].push_back(index);
  entries_.push_back(std::move(entry));
}

LookUpResult KnownTable::Give(const KnownEntry& entry, KnownAnswer* answer) {
  answer->product = CleanText(entry.product);
  answer->version = CleanText(entry.version);
  answer->maker = CleanText(entry.maker);
  return LookUpResult::kFound;
}

LookUpResult KnownTable::FindBySha1(std::string_view sha1, KnownAnswer* answer) {
  auto found = bySha1_.find(LowerHex(sha1));
  if (found == bySha1_.end()) return LookUpResult::kUnknown;
  return Give(entries_[found->second], answer);
}

LookUpResult KnownTable::FindByCrcSizeName(std::string_view crc32, uint64_t size,
                                           std::string_view dosName, std::string_view md5,
                                           bool withoutSha1Only, KnownAnswer* answer) {
  auto found = byCrcName_.find(CrcNameKey(crc32, size, dosName));
  if (found == byCrcName_.end()) return LookUpResult::kUnknown;
  std::string fileMd5 = LowerHex(md5);
  for (size_t index : found->second) {
    const KnownEntry& entry = entries_[index];
    if (withoutSha1Only && !entry.sha1.empty()) continue;
    // An MD5 rules an entry out only when both sides have one. The loop then tries the next entry
    // under the key, so a later one can still match.
    if (!fileMd5.empty() && !entry.md5.empty() && entry.md5 != fileMd5) continue;
    return Give(entry, answer);
  }
  return LookUpResult::kUnknown;
}

std::unique_ptr<KnownSource> MakeKnownTable(const char* kind,
                                            const std::vector<KnownEntry>& entries) {
  auto table = std::make_unique<KnownTable>(kind);
  for (const KnownEntry& entry : entries) table->Add(entry);
  return table;
}
