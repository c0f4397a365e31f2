// Host directories as DOS sees them: upper-case 8.3 names (short aliases for
// the rest), DOS attributes, dates and order; a small cache of directory
// views; and DOS paths resolved through those views. Used by Find First/Next
// and by the file services of the Linux platform layer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// --- Names (dos_names.cpp)

// A-Z, 0-9 and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsDosNameChar(char c);
// Letters upper-cased, every other character that DOS does not allow made
// '_' (one '_' for each UTF-8 character).
std::string DosCharacters(std::string_view text);
// The DOS name of each host name, in the same order: the name itself when it
// upper-cases to a unique 8.3 name, otherwise an alias NAME~N.EXT. "" for a
// name that no alias is left for.
std::vector<std::string> DosNamesFor(const std::vector<std::string_view>& hostNames);

// --- One directory (dos_view.cpp)

struct ViewEntry {
  uint64_t size;
  uint32_t hostName;  // offset of the host name in DirectoryView::hostNames
  uint16_t date;      // DosDate
  uint16_t time;      // DosTime
  uint8_t attribute;
  char name[13];  // NAME.EXT
};

struct DirectoryView {
  std::string hostDir;
  std::vector<ViewEntry> entries;  // head entries, then the rest by name
  uint32_t headCount = 0;          // the label, or "." and "..", come first
  std::string hostNames;           // host names, each terminated by '\0'
  // The directory as it stood when read; a change shows in these.
  uint64_t device = 0, inode = 0;
  int64_t modified[2] = {}, changed[2] = {};  // seconds, nanoseconds
  uint64_t serial = 0;  // given by the cache, never reused: names this reading
};

// Reads hostDir: one readdir pass, one fstatat per entry. A root has the
// label entry (when label is not empty) instead of "." and "..". 0 or errno.
int ReadDirectoryView(const std::string& hostDir, bool root, const std::string& label,
                      DirectoryView* view);
// A host time as DOS date and time words, 1980-01-01 00:00 to 2107-12-31 23:58.
void DosStampOf(int64_t seconds, uint16_t* date, uint16_t* time);
const char* HostNameOf(const DirectoryView& view, const ViewEntry& entry);
// The entry named name (upper case NAME.EXT), or nullptr; never the label,
// "." or "..".
const ViewEntry* FindDosName(const DirectoryView& view, const char* name);
// Index of the first entry after the one named name (the resumption point of
// a search whose view was read again).
uint32_t PositionAfter(const DirectoryView& view, const char* name, uint8_t attribute);

// --- Cache of recent views (view_cache.cpp)

// The view of hostDir, read again when the directory changed (fresh) or when
// it is no longer cached. nullptr with *hostError set when it cannot be read.
// Valid until the next call.
const DirectoryView* ViewOf(const std::string& hostDir, bool fresh, int* hostError);
void ForgetDirectoryView(const std::string& hostDir);
// The cached view of that serial, or nullptr once it has been dropped: a
// search goes back to its own view without comparing directory names.
const DirectoryView* CachedViewBySerial(uint64_t serial);
// Also forgets the directory components resolved lately.
void ForgetAllDirectoryViews();

// --- Searches (dos_find.cpp)

// True when a search that has not ended reads hostDir; such views are kept
// in the cache before others.
bool SearchIsLive(const std::string& hostDir);
// Drops every search slot (tests start afresh).
void ForgetAllSearches();

// --- DOS paths (dos_path.cpp)

// Resolves the directory part of a DOS path ("C:\PROGRA~1\TOOLS.ZIP",
// "..\X", "/tmp/a.tk!") component by component through the DOS view. Sets
// *hostDir and the last part as typed; returns 0 or a DOS error number.
int ResolveDosDirectory(const char* dosPath, std::string* hostDir, std::string* lastPart);
// The host path of a file named by a DOS path: the entry whose DOS name
// matches, otherwise the last part as typed. 0 or a DOS error number.
int ResolveDosFile(const char* dosPath, std::string* hostPath);
void ForgetResolvedPaths();
