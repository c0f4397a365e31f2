// The image drive table, letters for the volumes of images named in the
// drive map, DOS path resolution and the drive services of image drives.
#include "platform/posix/imagefs/image_drives.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "generic/lru.h"
#include "platform/dos_rules.h"
#include "platform/posix/drive_backend.h"
#include "platform/posix/imagefs/image_backend.h"
#include "platform/posix/imagefs/image_bytes.h"
#include "platform/posix/imagefs/image_lookup.h"

namespace {

// The image drives' part of the layer's state, named as this file uses it.
ImageDriveState& state = layer.images;
std::array<ImageDrive, 26>& imageDrives = state.drives;

ImageFileIdentity IdentityOf(const std::string& path) {
  struct stat st;
  ImageFileIdentity identity;
  if (::stat(path.c_str(), &st) != 0) return identity;
  identity = {true, st.st_dev, st.st_ino, st.st_size, {st.st_mtim.tv_sec, st.st_mtim.tv_nsec}};
  return identity;
}

// The drive letters the map names, image entries included.
uint32_t NamedLetters(const DriveTable& table) {
  uint32_t named = 0;
  for (int i = 0; i < 26; ++i)
    if (!table[i].root.empty()) named |= 1u << i;
  return named;
}

bool IsImageFile(const std::string& hostPath) { return IsImageFileName(hostPath.c_str()); }

void Place(int index, const std::shared_ptr<DiskImage>& image, size_t volume,
           const HostDrive& entry) {
  ImageDrive& drive = imageDrives[index];
  if (drive.present && !drive.fromMap) return;  // a diskette series' drive
  drive = ImageDrive{};
  drive.present = true;
  drive.fromMap = true;
  drive.image = image;
  drive.volume = volume;
  drive.imagePath = entry.root;
  drive.removable = entry.mediaGiven ? entry.removable : image->kind == ImageKind::kDiskette;
  drive.remote = entry.remote || image->kind == ImageKind::kCd;
  drive.label = entry.labelGiven ? entry.label : "";
  drive.generation = ++state.generationClock;
}

// The label entry of a root listing replaced by the map's label.
void ApplyLabel(const std::string& label, std::vector<DosEntry>* entries) {
  if (label.empty()) return;
  DosEntry entry{};
  std::string name = DosLabelEntryName(label);
  std::memcpy(entry.name, name.c_str(), name.size() + 1);
  entry.attribute = kAttrLabel;
  for (DosEntry& e : *entries) {
    if (e.attribute & kAttrLabel) {  // long-name slots never reach a listing
      std::memcpy(e.name, entry.name, sizeof e.name);
      return;
    }
  }
  entries->insert(entries->begin(), entry);
}

// Each letter with an image drive is served by the image backend; a letter
// that lost its image goes back to the host directories.
void ServeImageLetters() {
  for (int i = 0; i < 26; ++i) {
    if (imageDrives[i].present)
      SetDriveBackend(i + 1, &imageDriveBackend);
    else if (&DriveBackendOf(i + 1) == &imageDriveBackend)
      SetDriveBackend(i + 1, nullptr);
  }
}

// The first free letter after this one, or 26.
int NextFreeLetter(int after, uint32_t taken) {
  int letter = after + 1;
  while (letter < 26 && (taken >> letter & 1)) ++letter;
  return letter;
}

// The map's disks in letter order, as the BIOS numbers hard disks: each
// entry's letter to its disk's first volume (the first primary partition),
// then the following free letters to the logical drives of each disk in
// turn, then to the other primary partitions of each disk in turn.
void PlaceMapImages() {
  for (ImageDrive& drive : imageDrives)
    if (drive.fromMap) drive = ImageDrive{};
  std::vector<std::pair<const MapImage*, std::shared_ptr<DiskImage>>> disks;
  for (MapImage& m : state.mapImages) {
    m.seen = IdentityOf(m.given.root);
    auto image = std::make_shared<DiskImage>();
    int error = OpenDiskImage(m.given.root, image.get());
    if (error || image->kind == ImageKind::kNone) continue;
    Place(m.index, image, 0, m.given);
    disks.emplace_back(&m, image);
  }
  uint32_t taken = state.mapLetters;
  int last = -1;  // the letter given last: the next follows it
  for (bool logicals : {true, false}) {
    for (const auto& [m, image] : disks) {
      for (size_t v = 1; v < image->volumes.size(); ++v) {
        if ((image->volumes[v].partition >= 5) != logicals) continue;
        int letter = NextFreeLetter(std::max(last, m->index), taken);
        if (letter >= 26) break;
        taken |= 1u << letter;
        last = letter;
        HostDrive partition = m->given;
        partition.labelGiven = false;
        Place(letter, image, v, partition);
      }
    }
  }
  ServeImageLetters();
}

void RecheckMapImages() {
  for (const MapImage& m : state.mapImages) {
    if (IdentityOf(m.given.root) == m.seen) continue;
    PlaceMapImages();
    return;
  }
}

}  // namespace

bool IsImageFileName(const char* hostPath) {
  struct stat st;
  return ::stat(hostPath, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

ImageDrive* ImageDriveAt(int drive) {
  if (drive < 1 || drive > 26 || !imageDrives[drive - 1].present) return nullptr;
  return &imageDrives[drive - 1];
}

const ImageVolume* VolumeOf(const ImageDrive& drive) {
  if (!drive.image || drive.volume >= drive.image->volumes.size()) return nullptr;
  return &drive.image->volumes[drive.volume];
}

void DetachImageDrives() {
  // The generations go on: a search record of a drive detached never
  // resumes on the drive that takes its letter. Open files keep their disks.
  imageDrives = {};
  state.listings = {};
  state.mapImages.clear();
  state.mapLetters = 0;
  ServeImageLetters();
}

void AttachImageDrives(DriveTable* table) {
  DetachImageDrives();
  state.mapLetters = NamedLetters(*table);
  bool again[26] = {};
  for (int i = 0; i < 26; ++i) again[i] = EarlierEntryOfTheSameImage(*table, i) >= 0;
  for (int i = 0; i < 26; ++i) {
    HostDrive& entry = (*table)[i];
    if (entry.root.empty() || !IsImageFile(entry.root)) continue;
    if (!again[i]) state.mapImages.push_back({i, entry, {}});
    // The host directory services must never take the image for a root.
    entry = HostDrive{};
  }
  PlaceMapImages();
}

int EarlierLetterOfTheSameImage(int index, const std::function<const std::string&(int)>& rootOf) {
  struct stat st, other;
  const std::string& root = rootOf(index);
  if (root.empty() || ::stat(root.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  for (int i = 0; i < index; ++i) {
    const std::string& earlier = rootOf(i);
    if (earlier.empty() || ::stat(earlier.c_str(), &other) != 0) continue;
    if (other.st_dev == st.st_dev && other.st_ino == st.st_ino) return i;
  }
  return -1;
}

int EarlierEntryOfTheSameImage(const DriveTable& table, int index) {
  return EarlierLetterOfTheSameImage(
      index, [&table](int i) -> const std::string& { return table[i].root; });
}

void DistrustImageDrives() {
  // A new walk may enter every directory again.
  for (ImageDrive& drive : imageDrives) drive.walk = VolumeWalk{};
  RecheckMapImages();
}

const char* ImageProblem(const std::string& hostPath) {
  if (!IsImageFile(hostPath)) return nullptr;
  // An image the drive map has made a drive of is read already.
  for (const ImageDrive& drive : imageDrives)
    if (drive.fromMap && drive.image && drive.imagePath == hostPath) return nullptr;
  DiskImage image;
  int error = OpenDiskImage(hostPath, &image);
  if (error == 0 && image.kind != ImageKind::kNone) return nullptr;
  // A container that cannot be read says why.
  if (const char* problem = ContainerProblem(hostPath)) return problem;
  if (error) return std::strerror(error);
  return "not a directory, nor a FAT, partitioned or ISO 9660 disk image";
}

void InsertDisketteImage(int drive, const std::string& hostPath) {
  if (drive < 1 || drive > 26) return;
  ImageDrive& slot = imageDrives[drive - 1];
  slot = ImageDrive{};
  slot.present = true;
  slot.removable = true;
  slot.imagePath = hostPath;
  slot.generation = ++state.generationClock;
  SetDriveBackend(drive, &imageDriveBackend);
  if (hostPath.empty()) return;
  auto image = std::make_shared<DiskImage>();
  if (OpenDiskImage(hostPath, image.get()) == 0 && image->kind != ImageKind::kNone)
    slot.image = image;
  slot.remote = slot.image && slot.image->kind == ImageKind::kCd;
}

const std::vector<DosEntry>& ImageListing(int drive, VolumeDirectory directory,
                                          const char** fault) {
  static const std::vector<DosEntry> none;
  if (fault) *fault = nullptr;
  ImageDrive* d = ImageDriveAt(drive);
  const ImageVolume* volume = d ? VolumeOf(*d) : nullptr;
  if (!volume) return none;
  uint32_t key = directory.key;
  // Find Next after Find Next reads the listing served last.
  CachedListing& last = state.listings[state.lastListing];
  if (last.drive == drive && last.generation == d->generation && last.key == key && last.lastUse) {
    last.lastUse = state.listingClock.Tick();
    if (fault && !last.fault.empty()) *fault = last.fault.c_str();
    return last.entries;
  }
  for (CachedListing& c : state.listings) {
    if (c.drive == drive && c.generation == d->generation && c.key == key && c.lastUse) {
      state.lastListing = static_cast<size_t>(&c - state.listings.data());
      c.lastUse = state.listingClock.Tick();
      if (fault && !c.fault.empty()) *fault = c.fault.c_str();
      return c.entries;
    }
  }
  CachedListing* oldest = LeastRecentlyUsed(state.listings);
  oldest->drive = drive;
  oldest->generation = d->generation;
  oldest->key = key;
  oldest->lastUse = state.listingClock.Tick();
  state.lastListing = static_cast<size_t>(oldest - state.listings.data());
  // A directory two entries name has the length the first gave.
  directory.length = d->lengths.emplace(key, directory.length).first->second;
  const ImageSource& source = *d->image->source;
  uint64_t faults = source.faults;
  ListVolumeDirectory(*volume, directory, &oldest->entries);
  oldest->fault = source.faults != faults ? source.fault : "";
  if (fault && !oldest->fault.empty()) *fault = oldest->fault.c_str();
  if (key == kRootDirectory) ApplyLabel(d->label, &oldest->entries);
  for (DosEntry& e : oldest->entries) DosPaddedName(e.name, e.padded);
  return oldest->entries;
}

int ImageDriveOfPath(const char* dosPath) {
  int drive = DriveOfPath(dosPath);
  return ImageDriveAt(drive) ? drive : 0;
}

int ResolveImagePath(const char* dosPath, ImagePath* path) {
  *path = ImagePath{};
  path->drive = ImageDriveOfPath(dosPath);
  ImageDrive* drive = ImageDriveAt(path->drive);
  if (!drive) return kDosErrInvalidDrive;
  const ImageVolume* volume = VolumeOf(*drive);
  if (!volume) return kDosErrPathNotFound;
  // A disk's directories stay as they are while it is in the drive.
  ResolvedImagePath& last = state.lastResolved;
  if (last.known && last.drive == path->drive && last.generation == drive->generation &&
      last.typed == dosPath) {
    static_cast<VolumePath&>(*path) = last.path;
    return last.error;
  }
  auto list = [](void* context, VolumeDirectory directory) -> const std::vector<DosEntry>& {
    return ImageListing(*static_cast<int*>(context), directory);
  };
  int number = path->drive;
  int error = ResolveVolumePath(*volume, dosPath + 2, list, &number, path);
  last = {true, drive->generation, dosPath, path->drive, error, *path};
  return error;
}

bool ImageIoctlRemovable(int drive, uint8_t* al) {
  ImageDrive* d = ImageDriveAt(drive);
  if (!d) {
    errorNumber = kDosErrInvalidDrive;
    return false;
  }
  *al = d->removable ? 0 : 1;
  return true;
}

bool ImageIoctlRemote(int drive, uint16_t* dx) {
  ImageDrive* d = ImageDriveAt(drive);
  if (!d) {
    errorNumber = kDosErrInvalidDrive;
    return false;
  }
  *dx = d->remote ? 0x1000 : 0;
  return true;
}

DiskFreeSpace ImageDiskFreeSpace(int drive) {
  ImageDrive* d = ImageDriveAt(drive);
  const ImageVolume* volume = d ? VolumeOf(*d) : nullptr;
  DiskFreeSpace space = volume ? VolumeFreeSpace(*volume) : DiskFreeSpace{kInvalidDrive, 0, 0, 0};
  if (space.sectorsPerCluster == kInvalidDrive) errorNumber = kDosErrInvalidDrive;
  return space;
}

bool ImageProvenance(const char* dosPath, char* out, size_t size, size_t* imageLength) {
  out[0] = '\0';
  ImagePath path;
  if (ResolveImagePath(dosPath, &path) != 0) return false;
  const ImageDrive& drive = *ImageDriveAt(path.drive);
  std::string provenance = drive.imagePath;
  // A partition as Linux numbers it: "hd.img:5::\L1.EXE".
  if (uint8_t partition = VolumeOf(drive)->partition) provenance += ":" + std::to_string(partition);
  provenance += "::" + path.dosPath;
  // A path that ends in a separator names a directory, and says so.
  size_t length = std::strlen(dosPath);
  if (length > 0 && (dosPath[length - 1] == '\\' || dosPath[length - 1] == '/') &&
      provenance.back() != '\\')
    provenance += '\\';
  if (provenance.size() >= size) return false;
  std::memcpy(out, provenance.c_str(), provenance.size() + 1);
  *imageLength = drive.imagePath.size();
  return true;
}
