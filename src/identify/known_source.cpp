// The matching rules and the choice of reader by content.
#include "identify/known_source.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "identify/known_text.h"
#include "identify/masters_csv.h"
#include "identify/rds_database.h"
#include "identify/rds_folder.h"

namespace fs = std::filesystem;

LookUpResult LookUpKnown(KnownSource& source, const FileFacts& facts, KnownAnswer* answer) {
  *answer = KnownAnswer{};
  // A file without a name is turned away here as well, even when its SHA-1 is known.
  if (facts.size == 0 || facts.dosName.empty()) return LookUpResult::kUnknown;
  // A digest of the wrong length or with other characters counts as not known, so a CRC-32 of
  // seven digits skips the second search.
  std::string crc = IsHexDigest(facts.crc32, 8) ? LowerHex(facts.crc32) : "";
  std::string md5 = IsHexDigest(facts.md5, 32) ? LowerHex(facts.md5) : "";
  LookUpResult result = LookUpResult::kUnknown;
  bool hasSha1 = IsHexDigest(facts.sha1, 40);
  if (hasSha1) {
    result = source.FindBySha1(LowerHex(facts.sha1), answer);
    if (result == LookUpResult::kFound) answer->match = MatchKind::kSha1;
  }
  // Only a miss leads on to the second search. A kFailed from the first is returned as it is, so a
  // failed look-up is not passed off as an answer.
  if (result == LookUpResult::kUnknown && !crc.empty()) {
    // hasSha1 becomes withoutSha1Only: entries that carry a SHA-1 were already searched by it, and
    // one that differs must not match by the weaker key.
    result = source.FindByCrcSizeName(crc, facts.size, facts.dosName, md5, hasSha1, answer);
    if (result == LookUpResult::kFound) answer->match = MatchKind::kCrcSizeName;
  }
  // Whatever a search left in the answer before missing or failing is wiped, so it is filled only
  // with kFound.
  if (result != LookUpResult::kFound) *answer = KnownAnswer{};
  return result;
}

namespace {

constexpr char kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                   'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

bool StartsAsSqlite(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  // A file shorter than 16 bytes fails on the count. The compared bytes include the closing zero.
  return in.gcount() == sizeof head && std::memcmp(head, kSqliteMagic, sizeof head) == 0;
}

constexpr char kWhatSources[] =
    "an RDS version 3 SQLite database, an RDS 2.x folder holding NSRLFile.txt, or a TALVIKON "
    "CSV made with --hash";

}  // namespace

std::unique_ptr<KnownSource> OpenKnownSource(const std::string& path, const OpenOptions& options,
                                             std::string* error, OpenRefusal* refusal) {
  // Set first as the default for returns that name no other kind, such as OpenMastersCsv, which is
  // not given refusal. It stays set on success too, so it means something only with nullptr.
  NoteRefusal(refusal, OpenRefusal::kUnreadable);
  std::error_code code;
  fs::file_status status = fs::status(path, code);
  if (code) {
    *error = path + ": " + code.message();
    // A wrong name is the fault of the path given; other errors, such as denied permission, remain
    // kUnreadable.
    if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory)
      NoteRefusal(refusal, OpenRefusal::kNotUsable);
    return nullptr;
  }
  if (fs::is_directory(status)) {
    if (HoldsRdsFolderFiles(path)) return OpenRdsFolder(path, options, error, refusal);
    *error = path + ": a folder without NSRLFile.txt; a known-software source is " + kWhatSources;
  } else if (!fs::is_regular_file(status)) {
    *error = path + ": not a file or a folder; a known-software source is " + kWhatSources;
  } else if (StartsAsSqlite(path)) {
    return OpenRdsDatabase(path, error, refusal);
  } else {
    std::string why;
    CsvLook look = LooksLikeMastersCsv(path, &why);
    if (look == CsvLook::kMasters) return OpenMastersCsv(path, error);
    *error = path + ": " +
             (look == CsvLook::kAuditWithoutUse
                  ? why
                  : std::string("not a known-software source; one is ") + kWhatSources);
  }
  // Reached only by the branches above that wrote *error without calling a reader.
  NoteRefusal(refusal, OpenRefusal::kNotUsable);
  return nullptr;
}
