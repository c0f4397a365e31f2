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
// The same into fixed fields: each name zero-filled, all zeros for none.
struct DosName {
  char text[13];
};
void DosNamesInto(const std::vector<std::string_view>& hostNames, std::vector<DosName>* out);

// --- One directory (dos_view.cpp)

struct ViewEntry {
  uint64_t size;
  uint32_t hostName;  // offset of the host name in DirectoryView::hostNames
  uint16_t date;      // DosDate
  uint16_t time;      // DosTime
  uint8_t attribute;
  char name[13];    // NAME.EXT
  char padded[11];  // the name as the 11 blank-padded characters DOS compares
};

// An open host descriptor, closed with its owner.
class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HostFd& operator=(HostFd&& other) noexcept;
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  ~HostFd();
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A subdirectory's identity and times as its parent's reading found them,
// taken by its own reading in place of a stat: a change after them shows as
// one, as a change after a stat of its own would.
struct DirectoryStamp {
  uint64_t device = 0, inode = 0;
  int64_t modified[2] = {}, changed[2] = {};  // seconds, nanoseconds
  bool operator==(const DirectoryStamp&) const = default;
};
DirectoryStamp StampOf(const struct stat& st);
struct SubdirectoryStamp {
  uint32_t hostName;  // offset in DirectoryView::hostNames
  DirectoryStamp stamp;
};

struct DirectoryView {
  std::string hostDir;
  std::string dosKey;               // the DOS path it was reached by (see ResolveDosDirectory)
  size_t dirHash = 0, keyHash = 0;  // of hostDir and dosKey, compared first
  std::vector<ViewEntry> entries;   // head entries, then the rest by name
  uint32_t headCount = 0;           // the label, or "." and "..", come first
  std::string hostNames;            // host names, each terminated by '\0'
  DirectoryStamp stamp;             // the directory as it stood when read; a change shows here
  int64_t readAt = 0;               // seconds
  HostFd fd;  // the directory, kept open: its times and its subdirectories without a path walk
  std::vector<SubdirectoryStamp> subdirectories;  // in the order of their entries
  uint32_t nextSubdirectory = 0;  // where the next look for a stamp starts: the walk's order
  uint64_t serial = 0;            // given by the cache, never reused: names this reading
  uint64_t epoch = 0;             // the cache's epoch when read or last proved unchanged
  int readError = 0;  // errno of a reading that failed part-way: the entries before it are here
};

// Reads hostDir: one getdents64 pass, one fstatat per entry. A root has the
// label entry (when label is not empty) instead of "." and "..". The
// directory is opened as name in parentFd when that is given (>= 0), as
// hostDir otherwise; its identity and times are stamp when that is given
// (its parent's reading of it), else those of an fstat. 0 or errno; a
// reading that fails after the directory was opened keeps the entries read
// before the failure, and its errno in view->readError.
int ReadDirectoryView(const std::string& hostDir, int parentFd, const char* name, bool root,
                      const std::string& label, const DirectoryStamp* stamp, DirectoryView* view);
// The stamp of the subdirectory called name (a host name) in view, looked
// for among the few after the one found last; nullptr when not found there.
const DirectoryStamp* SubdirectoryStampOf(DirectoryView* view, const char* name);
// One entry of an open directory as DOS sees it: attribute, size (0 but for
// regular files) and modification time. False when it is gone.
bool DescribeHostEntry(int dirFd, uint64_t dirDevice, const char* name, uint8_t* attribute,
                       uint64_t* size, int64_t* modified);
// A host time as DOS date and time words in local time, 1980-01-01 00:00 to
// 2107-12-31 23:58 (dos_stamp.cpp).
void DosStampOf(int64_t seconds, uint16_t* date, uint16_t* time);
// Forgets the zone offsets learnt when TZ is not what it was (dos_stamp.cpp).
void FollowTimeZone();
const char* HostNameOf(const DirectoryView& view, const ViewEntry& entry);
// The entry named name (upper case NAME.EXT), or nullptr; never the label,
// "." or "..".
const ViewEntry* FindDosName(const DirectoryView& view, const char* name);
// Index of the first entry after the one named name (the resumption point of
// a search whose view was read again).
uint32_t PositionAfter(const DirectoryView& view, const char* name, uint8_t attribute);

// --- Cache of recent views (view_cache.cpp)
//
// What the cache may serve: a Find First reads its directory from the disk,
// except that the next Find First on the same directory (the directory pass
// after the file pass of a walk level) uses that view once more while the
// directory's times are unchanged. Name lookups (path components, names to
// open) use a cached view read since the program last waited for the
// operator, or one whose directory's times prove it unchanged. Reading a
// directory again drops the views below it, which were reached through it.
// Every result is valid until the next call.

// For Find First; dosKey is recorded as the path the view was reached by.
// nullptr with *hostError set when the directory cannot be read.
const DirectoryView* ViewForSearch(const std::string& hostDir, const std::string& dosKey,
                                   int* hostError);
// For name lookups and for a search whose own view was dropped.
const DirectoryView* ViewForLookup(const std::string& hostDir, const std::string& dosKey,
                                   int* hostError);
// The trusted view last reached by this DOS path key, or nullptr.
const DirectoryView* TrustedViewByKey(std::string_view dosKey);
// The cached view of that serial, or nullptr once it has been dropped: a
// search goes back to its own view without comparing directory names.
const DirectoryView* CachedViewBySerial(uint64_t serial);
void ForgetDirectoryView(const std::string& hostDir);
void ForgetAllDirectoryViews();
// The program waited for the operator, who may have changed the disks (a
// new diskette, files edited): cached views must prove themselves again.
void DistrustDirectoryViews();

// --- Searches (dos_find.cpp)

// Whether a search that has not ended reads the view of that serial: such
// views are kept in the cache before others.
bool SearchReadsView(uint64_t serial);

// --- DOS paths (dos_path.cpp)

// Resolves the directory part of a DOS path ("C:\PROGRA~1\TOOLS.ZIP",
// "..\X", "/tmp/a.tk!") component by component through the DOS view. Sets
// *hostDir, the last part as typed and *dosKey, the path's key for the view
// cache: the start directory and the upper-cased components ("" for a path
// with "." or ".."). Returns 0 or a DOS error number.
int ResolveDosDirectory(const char* dosPath, std::string* hostDir, std::string* lastPart,
                        std::string* dosKey);
// The host name that typed, a path's part as typed, names in dir, the one
// rule of every open and of the existence test: the entry whose DOS name it
// is, otherwise the host name as typed. dosName gets the entry's DOS name,
// "" when no entry has one.
std::string HostNameOfTyped(const std::string& dir, const std::string& typed, char dosName[13]);
// dir joined with that host name, or with typed itself when nothing has it.
std::string HostPathOfTyped(const std::string& dir, const std::string& typed);
// The host path of a file named by a DOS path (HostNameOfTyped of its last
// part). 0 or a DOS error number.
int ResolveDosFile(const char* dosPath, std::string* hostPath);
