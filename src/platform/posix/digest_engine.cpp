// libcrypto opened when the first digest is made.
#include <dlfcn.h>

#include <string>

#include "platform/known_software.h"

namespace {

struct Loaded {
  DigestEngine engine{};
  bool ok = false;
  std::string error;
};

template <typename Function>
bool Find(void* library, const char* name, Function* function, std::string* error) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  if (!*function) *error = std::string(TALVIKON_LIBCRYPTO ": no ") + name;
  return *function != nullptr;
}

Loaded Load() {
  Loaded loaded;
  // Never closed: the contexts live until the program ends.
  void* library = dlopen(TALVIKON_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    loaded.error = why ? why : TALVIKON_LIBCRYPTO ": cannot be loaded";
    return loaded;
  }
  DigestEngine& e = loaded.engine;
  std::string* error = &loaded.error;
  loaded.ok = Find(library, "EVP_MD_CTX_new", &e.newContext, error) &&
              Find(library, "EVP_MD_CTX_free", &e.freeContext, error) &&
              Find(library, "EVP_MD_fetch", &e.fetch, error) &&
              Find(library, "EVP_MD_free", &e.freeAlgorithm, error) &&
              Find(library, "EVP_DigestInit_ex", &e.init, error) &&
              Find(library, "EVP_DigestUpdate", &e.update, error) &&
              Find(library, "EVP_DigestFinal_ex", &e.finish, error);
  return loaded;
}

// Kept to the end, past every destructor that frees a context.
const Loaded& Once() {
  static const Loaded* loaded = new Loaded(Load());
  return *loaded;
}

}  // namespace

const DigestEngine* UseDigestEngine() { return Once().ok ? &Once().engine : nullptr; }

const char* DigestEngineError() { return Once().error.c_str(); }
