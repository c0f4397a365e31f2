/*
 * Opens a folder of RDS 2.x text files as a known-software source by way of an SQLite index.
 * OpenRdsFolder finds the three files, works out the index path and a stamp of the folder's state,
 * and lets IndexStateOf judge the index there. A replaceable index is built and then judged again
 * before use. The connection that results goes to RdsReaderOver, so lookups run through the same
 * reader as for an RDS version 3 database, with the hashes in binary form.
 */
#include "identify/rds_folder.h"

#include <zlib.h>

#include <filesystem>

#include "identify/known_text.h"
#include "identify/rds_database.h"
#include "identify/rds_index_file.h"

namespace fs = std::filesystem;

namespace {

// Changes when the index's tables change shape: an older index is rebuilt.
constexpr char kIndexFormat[] = "talvikon RDS 2.x index 1";

// Returns the path with the name as it stands on disk, which may differ in case from name. A
// folder that cannot be opened gives "", the same as one without the file.
std::string FindInFolder(const std::string& folder, const char* name) {
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
    std::string found = entry.path().filename().string();
    if (SameDosName(found, name)) return entry.path().string();
  }
  return "";
}

// Resolves links and relative parts, so that one folder reached by two spellings gets one index.
// canonical fails for a path that does not exist; the fallback only tidies the text of the
// absolute path.
std::string CanonicalFolder(const std::string& folder) {
  std::error_code code;
  fs::path canonical = fs::canonical(folder, code);
  return code ? fs::absolute(folder, code).lexically_normal().string() : canonical.string();
}

// What the index was built from: the format, the folder and each file's
// size and modification time.
std::string FolderStamp(const std::string& canonical, const RdsFolderFiles& files) {
  // The path is part of the stamp, so two folders whose paths share a CRC-32, and hence an index
  // name, still have different stamps.
  std::string stamp = std::string(kIndexFormat) + "\n" + canonical + "\n";
  for (const std::string* path : {&files.files, &files.products, &files.makers}) {
    std::error_code code;
    auto size = fs::file_size(*path, code);
    auto time = fs::last_write_time(*path, code);
    stamp += fs::path(*path).filename().string() + " " + std::to_string(size) + " " +
             std::to_string(time.time_since_epoch().count()) + "\n";
  }
  return stamp;
}

}  // namespace

bool HoldsRdsFolderFiles(const std::string& folder) {
  return !FindInFolder(folder, "NSRLFile.txt").empty();
}

std::string RdsIndexPath(const std::string& folder, const std::string& indexDirectory) {
  std::string canonical = CanonicalFolder(folder);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(canonical.data()),
                    static_cast<uInt>(canonical.size()));
  char name[40];
  // Padded to eight lower-case digits: a CRC-32 of 0x1A2B gives 00001a2b.
  std::snprintf(name, sizeof name, "talvikon-rds2-%08lx.sqlite", crc & 0xFFFFFFFFUL);
  return (fs::path(indexDirectory) / name).string();
}

std::unique_ptr<KnownSource> OpenRdsFolder(const std::string& folder, const OpenOptions& options,
                                           std::string* error, OpenRefusal* refusal) {
  RdsFolderFiles files{FindInFolder(folder, "NSRLFile.txt"), FindInFolder(folder, "NSRLProd.txt"),
                       FindInFolder(folder, "NSRLMfg.txt")};
  for (auto [path, name] :
       {std::pair{&files.products, "NSRLProd.txt"}, std::pair{&files.makers, "NSRLMfg.txt"}}) {
    if (path->empty()) {
      *error = folder + ": an RDS 2.x folder without " + name;
      NoteRefusal(refusal, OpenRefusal::kNotUsable);
      return nullptr;
    }
  }
  std::string indexPath = RdsIndexPath(folder, options.indexDirectory);
  // Taken before any build starts, so it describes the files as they were before their rows were
  // read.
  std::string stamp = FolderStamp(CanonicalFolder(folder), files);
  IndexBuild build{folder, indexPath, files, stamp, options};
  SqliteDb db;
  std::string why;
  switch (IndexStateOf(build, &db, &why)) {
    case IndexState::kCurrent:
      break;
    case IndexState::kReplaceable:
      if (!MakeIndexCurrent(build, error)) return nullptr;
      // Asked again because the build does not fill db, and the index may have changed in the
      // meantime. The break leaves the switch with db open; any other state is an error.
      if (IndexStateOf(build, &db, &why) == IndexState::kCurrent) break;
      *error =
          indexPath + ": the index changed while it was opened" + (why.empty() ? "" : ": ") + why;
      return nullptr;
    case IndexState::kForeign:
      *error = indexPath + ": not an index this program made; it is left as it is";
      return nullptr;
    case IndexState::kUnreadable:
      *error = indexPath + ": " + why;
      return nullptr;
  }
  // Given indexPath and not folder, so that messages, and the sqlite3 command in them, name the
  // database file itself.
  return RdsReaderOver(std::move(db), HashForm::kBinary, "RDS 2.x folder", indexPath, error,
                       refusal);
}
