// Loads libmount and libblkid by their sonames, once, every symbol or none.
#include "platform/posix/hostfs/system_libraries.h"

#include <dlfcn.h>

namespace {

// Takes the symbol name into slot; false, with *why, when it is missing.
template <typename Function>
bool Take(void* handle, const char* name, Function* slot, std::string* why) {
  void* symbol = handle ? ::dlsym(handle, name) : nullptr;
  if (handle && !symbol) *why = std::string("no ") + name;
  *slot = reinterpret_cast<Function>(symbol);
  return symbol != nullptr;
}

void* Open(const char* soname, std::string* why) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) *why = ::dlerror();
  return handle;
}

bool LoadMount(MountLibrary* m, std::string* why) {
  void* h = Open("libmount.so.1", why);
  // Kept loaded for the rest of the run once every symbol is there.
  bool all =
      Take(h, "mnt_new_table", &m->newTable, why) &&
      Take(h, "mnt_unref_table", &m->unrefTable, why) &&
      Take(h, "mnt_table_parse_stream", &m->parseStream, why) &&
      Take(h, "mnt_new_iter", &m->newIter, why) && Take(h, "mnt_free_iter", &m->freeIter, why) &&
      Take(h, "mnt_table_next_fs", &m->nextFs, why) &&
      Take(h, "mnt_fs_get_source", &m->source, why) &&
      Take(h, "mnt_fs_get_target", &m->target, why) &&
      Take(h, "mnt_fs_get_fstype", &m->fstype, why) && Take(h, "mnt_fs_get_root", &m->root, why) &&
      Take(h, "mnt_fs_get_devno", &m->devno, why) && Take(h, "mnt_fs_is_netfs", &m->isNetfs, why) &&
      Take(h, "mnt_fs_is_pseudofs", &m->isPseudofs, why);
  if (h && !all) ::dlclose(h);
  return all;
}

bool LoadBlkid(BlkidLibrary* b, std::string* why) {
  void* h = Open("libblkid.so.1", why);
  bool all = Take(h, "blkid_new_probe_from_filename", &b->newProbe, why) &&
             Take(h, "blkid_free_probe", &b->freeProbe, why) &&
             Take(h, "blkid_probe_enable_superblocks", &b->enableSuperblocks, why) &&
             Take(h, "blkid_probe_set_superblocks_flags", &b->setSuperblocksFlags, why) &&
             Take(h, "blkid_do_safeprobe", &b->safeprobe, why) &&
             Take(h, "blkid_probe_lookup_value", &b->lookupValue, why);
  if (h && !all) ::dlclose(h);
  return all;
}

}  // namespace

const MountLibrary* LoadMountLibrary(std::string* why) {
  static MountLibrary library;
  static std::string failure;
  static const bool loaded = LoadMount(&library, &failure);
  if (!loaded && why) *why = failure;
  return loaded ? &library : nullptr;
}

const BlkidLibrary* LoadBlkidLibrary() {
  static BlkidLibrary library;
  static std::string failure;
  static const bool loaded = LoadBlkid(&library, &failure);
  return loaded ? &library : nullptr;
}
