// Loads libmount and libblkid by their sonames, once, every symbol or none.
#include "platform/posix/hostfs/system_libraries.h"

#include <dlfcn.h>

#include "platform/posix/shared_library.h"

namespace {

// The && chain stops at the first symbol that cannot be taken, which leaves the later members
// unset, so *m may be used only after a true result.
bool LoadMount(MountLibrary* m, std::string* why) {
  void* h = OpenSharedLibrary("libmount.so.1", why);
  // Kept loaded for the rest of the run once every symbol is there.
  bool all = TakeSymbol(h, "mnt_new_table", &m->newTable, why) &&
             TakeSymbol(h, "mnt_unref_table", &m->unrefTable, why) &&
             TakeSymbol(h, "mnt_table_parse_stream", &m->parseStream, why) &&
             TakeSymbol(h, "mnt_new_iter", &m->newIter, why) &&
             TakeSymbol(h, "mnt_free_iter", &m->freeIter, why) &&
             TakeSymbol(h, "mnt_table_next_fs", &m->nextFs, why) &&
             TakeSymbol(h, "mnt_fs_get_source", &m->source, why) &&
             TakeSymbol(h, "mnt_fs_get_target", &m->target, why) &&
             TakeSymbol(h, "mnt_fs_get_fstype", &m->fstype, why) &&
             TakeSymbol(h, "mnt_fs_get_root", &m->root, why) &&
             TakeSymbol(h, "mnt_fs_get_devno", &m->devno, why) &&
             TakeSymbol(h, "mnt_fs_is_netfs", &m->isNetfs, why) &&
             TakeSymbol(h, "mnt_fs_is_pseudofs", &m->isPseudofs, why);
  // A partly filled table is given up whole: pointers already stored in *m may point into unloaded
  // code after this close. A null handle has nothing to close.
  if (h && !all) ::dlclose(h);
  return all;
}

// Works as LoadMount does: b is usable only when every symbol was found.
bool LoadBlkid(BlkidLibrary* b, std::string* why) {
  void* h = OpenSharedLibrary("libblkid.so.1", why);
  bool all = TakeSymbol(h, "blkid_new_probe_from_filename", &b->newProbe, why) &&
             TakeSymbol(h, "blkid_free_probe", &b->freeProbe, why) &&
             TakeSymbol(h, "blkid_probe_enable_superblocks", &b->enableSuperblocks, why) &&
             TakeSymbol(h, "blkid_probe_set_superblocks_flags", &b->setSuperblocksFlags, why) &&
             TakeSymbol(h, "blkid_do_safeprobe", &b->safeprobe, why) &&
             TakeSymbol(h, "blkid_probe_lookup_value", &b->lookupValue, why);
  if (h && !all) ::dlclose(h);
  return all;
}

}  // namespace

const MountLibrary* LoadMountLibrary(std::string* why) {
  static MountLibrary library;
  static std::string failure;
  // The static initializer runs the load on the first call only, so a failure is final for the run
  // and is not tried again. library and failure stand above it because the load writes into both.
  static const bool loaded = LoadMount(&library, &failure);
  // The reason is kept from the first attempt, so a caller that passes a string still gets it
  // after an earlier call passed nullptr.
  if (!loaded && why) *why = failure;
  return loaded ? &library : nullptr;
}

const BlkidLibrary* LoadBlkidLibrary() {
  static BlkidLibrary library;
  static std::string failure;
  // The reason stays in failure and is not handed out; callers learn only that there is no
  // library.
  static const bool loaded = LoadBlkid(&library, &failure);
  return loaded ? &library : nullptr;
}
