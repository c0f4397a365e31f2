// A known-software source held in memory: the entries of an earlier audit's
// CSV, or the table a test fills for the simulated PC. The first entry in
// table order wins when several match.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "identify/known_source.h"

struct KnownEntry {
  std::string dosName;  // NAME.EXT
  uint64_t size = 0;
  std::string crc32;  // hex digits of either case; "" when not known
  std::string md5;
  std::string sha1;
  std::string product;
  std::string version;
  std::string maker;
};

class KnownTable : public KnownSource {
 public:
  explicit KnownTable(const char* kind) : kind_(kind) {}
  // Adds an entry; digests that are not well-formed hex count as not known,
  // and an entry with neither a SHA-1 nor a CRC-32 can never match.
  void Add(KnownEntry entry);
  size_t size() const { return entries_.size(); }

  const char* Kind() const override { return kind_; }
  LookUpResult FindBySha1(std::string_view sha1, KnownAnswer* answer) override;
  LookUpResult FindByCrcSizeName(std::string_view crc32, uint64_t size, std::string_view dosName,
                                 std::string_view md5, bool withoutSha1Only,
                                 KnownAnswer* answer) override;

 private:
  LookUpResult Give(const KnownEntry& entry, KnownAnswer* answer);

  const char* kind_;
  std::vector<KnownEntry> entries_;
  std::unordered_map<std::string, size_t> bySha1_;                  // the first entry of each
  std::unordered_map<std::string, std::vector<size_t>> byCrcName_;  // in table order
};

// Builds a table of the entries, as the simulated PC's tests give them.
std::unique_ptr<KnownSource> MakeKnownTable(const char* kind,
                                            const std::vector<KnownEntry>& entries);
