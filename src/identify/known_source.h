// Known-software sources: which product a file belongs to, from NIST's
// Reference Data Set (an RDS version 3 SQLite database or an RDS 2.x
// folder of text files) or from the CSV of an earlier audit of licensed
// master diskettes made with --hash. One reader per kind behind KnownSource;
// OpenKnownSource tells the kind from the content. Host files only: the
// program reaches this through platform/known_software.h.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// What is known of one file. Digests are hex texts of either case; an empty
// one is not known (an archive member has only the CRC-32 its header stores,
// a file not read whole has none).
struct FileFacts {
  std::string_view dosName;  // NAME.EXT
  uint64_t size = 0;
  std::string_view crc32;  // 8 digits
  std::string_view md5;    // 32
  std::string_view sha1;   // 40
};

enum class MatchKind : uint8_t {
  kNone,
  kSha1,         // the file's SHA-1
  kCrcSizeName,  // CRC-32, size and name together
};

struct KnownAnswer {
  std::string product;  // clean UTF-8 (known_text.h)
  std::string version;
  std::string maker;
  MatchKind match = MatchKind::kNone;
};

enum class LookUpResult : uint8_t { kUnknown, kFound, kFailed };

// One source, open. The two searches are what each reader provides; the
// rules of which to ask, and when, are LookUpKnown's.
class KnownSource {
 public:
  virtual ~KnownSource() = default;
  // "RDS version 3 database", "RDS 2.x folder", "TALVIKON CSV".
  virtual const char* Kind() const = 0;
  // The entry with this SHA-1 (40 lower-case digits).
  virtual LookUpResult FindBySha1(std::string_view sha1, KnownAnswer* answer) = 0;
  // The entry with this CRC-32 (8 lower-case digits), size and name (as DOS
  // compares names). withoutSha1Only: only entries that carry no SHA-1. An
  // entry whose MD5 is known never matches a file whose MD5 differs.
  virtual LookUpResult FindByCrcSizeName(std::string_view crc32, uint64_t size,
                                         std::string_view dosName, std::string_view md5,
                                         bool withoutSha1Only, KnownAnswer* answer) = 0;
  // The reason of the last kFailed.
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// The rules, the same for every source: a file with a SHA-1 is matched by
// it, or else by CRC-32, size and name against entries that carry no SHA-1
// (a member of a master's archive, a list without SHA-1); a file without one
// (an archive member) by CRC-32, size and name against every entry. An
// empty file is never matched: any package may hold one.
LookUpResult LookUpKnown(KnownSource& source, const FileFacts& facts, KnownAnswer* answer);

struct OpenOptions {
  // Where an RDS 2.x folder's index is kept (built there when it is missing
  // or older than the folder's files).
  std::string indexDirectory = ".";
  // Text for standard error: the line that says an index is being built,
  // written in pieces as the build goes (the last piece ends the line).
  std::function<void(const std::string&)> notice;
};

// Why a source was refused: it is not there, is none of the three kinds or
// lacks a table, column or index the lookups need (the name given is the
// fault), or it could not be read.
enum class OpenRefusal : uint8_t { kUnreadable, kNotUsable };
inline void NoteRefusal(OpenRefusal* refusal, OpenRefusal why) {
  if (refusal) *refusal = why;
}

// Opens path as whatever kind of source its content shows. nullptr, with a
// one-line reason naming path in *error and its kind in *refusal (when
// given), when it is none or cannot be used.
std::unique_ptr<KnownSource> OpenKnownSource(const std::string& path, const OpenOptions& options,
                                             std::string* error, OpenRefusal* refusal = nullptr);
