// Libraries the program opens by their sonames when a run first needs them
// (libmount and libblkid for the mount table, libcrypto for the digests,
// libsqlite3 for known-software sources), so that a run that does not need
// them never loads them. Used by hostfs/system_libraries, digest_engine and
// known_software.
#pragma once
#include <dlfcn.h>

#include <string>

// The library, or nullptr with the loader's reason in *why.
inline void* OpenSharedLibrary(const char* soname, std::string* why) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    *why = reason ? reason : std::string(soname) + ": cannot be loaded";
  }
  return handle;
}

// Takes the symbol name of handle into *slot; false, with *why ("no NAME"),
// when it is missing. A null handle takes nothing and leaves *why as it is.
template <typename Function>
bool TakeSymbol(void* handle, const char* name, Function* slot, std::string* why) {
  void* symbol = handle ? ::dlsym(handle, name) : nullptr;
  if (handle && !symbol) *why = std::string("no ") + name;
  *slot = reinterpret_cast<Function>(symbol);
  return symbol != nullptr;
}
