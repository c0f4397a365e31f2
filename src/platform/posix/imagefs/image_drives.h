// Drives backed by disk images: the drive map's entries whose path is an
// image file, and the diskettes of a series, each shown as DOS saw that disk
// (directories in on-disk order, free space from the FAT, files read along
// their chains), never written. Each image drive's letter is served by
// imageDriveBackend, whose services are in image_backend.h. Used by the
// drive table, the drive map and the diskette series.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/dos.h"
#include "platform/posix/hostfs/drive_table.h"

// Takes the image entries out of a parsed drive map and gives their volumes
// letters: a diskette, a fixed disk or a CD at its entry's letter; a
// partitioned disk's first primary DOS partition at its entry's letter, and
// as DOS does over several disks (the entries in letter order), the logical
// drives of each disk in turn, then the other primaries of each disk in turn,
// at the following letters the map does not name. An entry whose content is
// no image leaves its letter invalid (the map's warnings name it).
void AttachImageDrives(DriveTable* table);
// Forgets every image drive (a new map, and tests starting afresh).
void DetachImageDrives();
// The operator may have changed the disks while the program waited: the
// map's images whose files changed (or were replaced) since they were opened
// are opened again, their letters given afresh. The other image drives keep
// their caches; a diskette series' drives are left alone.
void DistrustImageDrives();
// Why an existing non-directory cannot be a drive, or nullptr when it is an
// image the drives can show.
const char* ImageProblem(const std::string& hostPath);

// True for a regular file or a block device: what can be a disk image.
bool IsImageFileName(const char* hostPath);
// The letter (0 = A:) of an entry before entry index in the map, by letter,
// whose image is the same file (by identity, whatever the name), or -1.
// Such an entry gets no drive: the image is audited once.
int EarlierEntryOfTheSameImage(const DriveTable& table, int index);
// The same for any list of the letters' paths: rootOf(letter) is one's path.
int EarlierLetterOfTheSameImage(int index, const std::function<const std::string&(int)>& rootOf);

// Puts the image at hostPath in the drive (a diskette series' next disk);
// "" empties the drive. The drive stays removable.
void InsertDisketteImage(int drive, const std::string& hostPath);

// The drive number (1 = A:) of a path that names an image drive, else 0.
int ImageDriveOfPath(const char* dosPath);
