// libcrypto opened when the first digest is made.
#include <string>

#include "platform/known_software.h"
#include "platform/posix/shared_library.h"

namespace {

struct Loaded {
  DigestEngine engine{};
  bool ok = false;
  std::string error;
};

Loaded Load() {
  Loaded loaded;
  // Never closed: the contexts live until the program ends.
  void* library = OpenSharedLibrary(TALVIKON_LIBCRYPTO, &loaded.error);
  if (!library) return loaded;
  DigestEngine& e = loaded.engine;
  std::string* error = &loaded.error;
  loaded.ok = TakeSymbol(library, "EVP_MD_CTX_new", &e.newContext, error) &&
              TakeSymbol(library, "EVP_MD_CTX_free", &e.freeContext, error) &&
              TakeSymbol(library, "EVP_MD_fetch", &e.fetch, error) &&
              TakeSymbol(library, "EVP_MD_free", &e.freeAlgorithm, error) &&
              TakeSymbol(library, "EVP_DigestInit_ex", &e.init, error) &&
              TakeSymbol(library, "EVP_DigestUpdate", &e.update, error) &&
              TakeSymbol(library, "EVP_DigestFinal_ex", &e.finish, error);
  if (!loaded.ok) loaded.error = TALVIKON_LIBCRYPTO ": " + loaded.error;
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
