// libmount and libblkid, loaded the first time the mount table or a volume
// label is read rather than at every start: a run given its drives by a
// drive map (a diskette image, a batch of them) needs neither, and loading
// the two (with libselinux and libpcre2 behind them) took longer than the
// audit of a diskette. Used by mount_table.cpp and volume_label.cpp.
#pragma once
#include <blkid/blkid.h>
#include <libmount/libmount.h>

#include <string>

struct MountLibrary {
  decltype(&mnt_new_table) newTable;
  decltype(&mnt_unref_table) unrefTable;
  decltype(&mnt_table_parse_stream) parseStream;
  decltype(&mnt_new_iter) newIter;
  decltype(&mnt_free_iter) freeIter;
  decltype(&mnt_table_next_fs) nextFs;
  decltype(&mnt_fs_get_source) source;
  decltype(&mnt_fs_get_target) target;
  decltype(&mnt_fs_get_fstype) fstype;
  decltype(&mnt_fs_get_root) root;
  decltype(&mnt_fs_get_devno) devno;
  decltype(&mnt_fs_is_netfs) isNetfs;
  decltype(&mnt_fs_is_pseudofs) isPseudofs;
};
// The loaded library, or nullptr with *why set (the loader's message).
const MountLibrary* LoadMountLibrary(std::string* why);

struct BlkidLibrary {
  decltype(&blkid_new_probe_from_filename) newProbe;
  decltype(&blkid_free_probe) freeProbe;
  decltype(&blkid_probe_enable_superblocks) enableSuperblocks;
  decltype(&blkid_probe_set_superblocks_flags) setSuperblocksFlags;
  decltype(&blkid_do_safeprobe) safeprobe;
  decltype(&blkid_probe_lookup_value) lookupValue;
};
// The loaded library, or nullptr: labels then come from udev's links alone.
const BlkidLibrary* LoadBlkidLibrary();
