// Everything the Linux layer keeps between DOS calls about drives,
// directories, searches and open files: one record, one reset. The drive
// services, the DOS view, the searches and the file services work on their
// part of it; the tests reset it between cases.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "generic/lru.h"
#include "images/disk_image.h"
#include "images/image_path.h"
#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/hostfs/drive_table.h"

constexpr size_t kViewLimit = 12;
// A search keeps its slot while it has not reached its end, so every level
// of a walk keeps its place however deep the walk goes; there are as many
// slots as searches under way. Searches left before their end (a list cut
// at the screen's last row) give theirs away only past this many.
constexpr size_t kSearchSlotLimit = 4096;
constexpr int kOpenLimit = 16;
constexpr size_t kFileBufferSize = 8192;
constexpr int kHandleLimit = 32;  // files open through all backends together
constexpr size_t kImageListingLimit = 16;
constexpr int kImageOpenLimit = 8;

struct DriveBackend;

// drive_backend.cpp: which backend serves each drive, the backends that
// search records name, and the files open through them.
struct OpenHandle {
  const DriveBackend* backend = nullptr;  // nullptr: the handle is free
  int file = -1;                          // the backend's own number for it
};
struct BackendState {
  std::array<const DriveBackend*, 26> byDrive{};  // nullptr: host directories
  std::array<const DriveBackend*, 15> tagged{};   // search tag n + 1 names tagged[n]
  std::array<OpenHandle, kHandleLimit> handles{};
};

// hostfs/drive_table.cpp: the drive table and what it was read from.
struct DriveState {
  bool mapGiven = false;                 // TALVIKON_DRIVES replaces the mount table
  DriveTable mapDrives;                  // from the map; `exists` checked at mapCheckedAt
  std::array<std::string, 26> mapRoots;  // each letter's directory or image as the map names it
  int64_t mapCheckedAt = -1;  // monotonic ms of the last check, -1: check at the next lookup
  DriveTable mountDrives;
  bool mountsRead = false;
  int mountinfoFd = -1;
};

// hostfs/view_cache.cpp: the last few directory views. A view is trusted for name
// lookups while its epoch is the current one; the epoch moves on whenever
// the program waits for the operator.
struct CachedView {
  std::unique_ptr<DirectoryView> view;
  uint64_t lastUse = 0;
};
struct ViewCacheState {
  std::array<CachedView, kViewLimit> slots;
  UseClock useClock;
  uint64_t serialClock = 0;
  uint64_t epoch = 1;
  // The view the last Find First read from the disk, until a second Find
  // First (the directory pass of the same walk level) has used it; 0: none.
  uint64_t firstPassSerial = 0;
  // A directory changed less than this before it was read cannot be proved
  // unchanged by its times: the next change may carry the same ones.
  int64_t settleSeconds = 2;
  uint64_t directoryReads = 0;  // directories read from the disk so far
  // A view dropped from the cache, its descriptor closed, kept for the
  // capacity of its buffers: the next reading fills it again.
  std::unique_ptr<DirectoryView> spare;
  size_t lastBySerial = 0;  // the slot CachedViewBySerial found last
};

// hostfs/dos_find.cpp: which directory each search reads.
struct SearchSlot {
  std::string hostDir;
  size_t dirHash = 0;       // of hostDir, compared first
  uint32_t generation = 0;  // 0: never used; changes when the slot is given to another directory
  bool live = false;        // a search in it has not yet reached its end
  uint64_t lastUse = 0;
  uint64_t viewSerial = 0;  // the view its searches read, while it is cached
};
struct SearchState {
  std::vector<SearchSlot> slots;
  uint32_t generationClock = 0;
  UseClock slotClock;
  uint32_t lastTaken = 0;  // the slot a Find First took last
};

// hostfs/files.cpp: the program's open files.
struct OpenFile {
  int fd = -1;
  bool writing = false;
  std::string hostDir;  // its view is forgotten when the file changes
  uint64_t offset = 0;  // where the next read starts
  uint64_t bufferStart = 0;
  size_t bufferLength = 0;  // bytes of the file from bufferStart held in buffer
  unsigned char buffer[kFileBufferSize];
};
struct FileState {
  OpenFile files[kOpenLimit];
};

// hostfs/dos_stamp.cpp: the zone's offset from UTC on days already met. A day is
// taken as one offset only when its first and last second agree.
struct ZoneDay {
  int64_t day = INT64_MIN;  // days since 1970-01-01 UTC
  bool seen = false;        // met once: the next time, its ends are checked
  bool whole = false;       // one offset all day: offset holds for every second of it
  long offset = 0;          // seconds east of UTC
};
struct ZoneState {
  std::array<ZoneDay, 64> days;
  // The last local day turned into a calendar date (days since 1970-01-01).
  int64_t civilDay = INT64_MIN;
  int64_t civilYear = 0;
  int civilMonth = 0, civilDayOfMonth = 0;
  // The last time converted and its DOS date and time.
  bool stampKnown = false;
  int64_t stampSeconds = 0;
  uint16_t stampDate = 0, stampTime = 0;
  bool followed = false;  // tz below is the TZ the days were learnt under
  bool tzSet = false;
  std::string tz;
};

// imagefs/diskette_series.cpp: the command line's images that make the series, by
// their index among the operands, each file once.
struct SeriesState {
  std::vector<int> images;
};

// imagefs/: the drives backed by disk images, the drive map's images they
// came from, the cache of their directory listings and their open files.
struct ImageDrive {
  bool present = false;              // the letter is an image drive (perhaps empty)
  std::shared_ptr<DiskImage> image;  // nullptr: no disk in the drive
  size_t volume = 0;                 // which of the image's volumes
  std::string imagePath;             // the image as the operator named it
  bool removable = false, remote = false;
  std::string label;        // the map's label= ("" keeps the disk's own)
  uint32_t generation = 0;  // new whenever the drive gets another volume
  bool fromMap = false;     // placed for a map entry (not a diskette series' drive)
  VolumeWalk walk;          // what the searches have entered since the last wait
  // The length of each ISO 9660 directory as the first entry met for it gives.
  std::unordered_map<uint32_t, uint32_t> lengths;
};
// What an image file was when it was opened.
struct ImageFileIdentity {
  bool exists = false;
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modified[2] = {};  // seconds, nanoseconds
  bool operator==(const ImageFileIdentity&) const = default;
};
// A map entry whose path is an image file, as the map gives it. An image
// replaced or changed since it was opened is opened again once the program
// has waited for the operator, who may have changed it meanwhile.
struct MapImage {
  int index = 0;  // the entry's letter, 0 = A:
  HostDrive given;
  ImageFileIdentity seen;
};
struct CachedListing {
  int drive = 0;
  uint32_t generation = 0, key = 0;
  uint64_t lastUse = 0;
  std::vector<DosEntry> entries;
  std::string fault;  // why the listing stopped short, "" when it did not
};
struct ImageFile {
  bool open = false;
  std::shared_ptr<DiskImage> image;  // kept while open, even if the disk is changed
  size_t volume = 0;
  DosEntry entry{};
  uint64_t offset = 0;
  VolumeCursor cursor;
};
// The last DOS path resolved on an image drive, and what it gave: the
// directory pass of a walk level resolves the path its file pass did.
struct ResolvedImagePath {
  bool known = false;
  uint32_t generation = 0;  // of the drive's disk when it was resolved
  std::string typed;        // the path as given
  int drive = 0, error = 0;
  VolumePath path;
};
struct ImageDriveState {
  std::array<ImageDrive, 26> drives;  // index 0 = A:
  uint32_t generationClock = 0;
  std::vector<MapImage> mapImages;
  uint32_t mapLetters = 0;  // the letters the map names, image entries included
  std::array<CachedListing, kImageListingLimit> listings;
  UseClock listingClock;
  size_t lastListing = 0;  // the listing served last, looked at first
  ResolvedImagePath lastResolved;
  std::array<ImageFile, kImageOpenLimit> files;
};

struct LayerState {
  BackendState backends;
  DriveState drives;
  ViewCacheState views;
  SearchState searches;
  FileState files;
  ZoneState zone;
  SeriesState series;
  ImageDriveState images;
};
extern LayerState layer;

// Back to the state at start-up: open files closed (what waits in their
// buffers dropped), no drive map, no image drives, no views, no searches,
// errorNumber 0.
// PosixLoadDriveMap reads the map again.
void PosixResetLayer();
