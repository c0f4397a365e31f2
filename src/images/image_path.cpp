// Path resolution on an image volume, and each search of a walk made once.
#include "images/image_path.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/dos_rules.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a path: a leading separator is the root and a trailing one is
// dropped; false for an empty part between two separators.
bool SplitPath(const char* path, std::vector<std::string>* parts) {
  parts->assign(1, "");
  for (const char* p = IsSeparator(*path) ? path + 1 : path; *p; ++p) {
    if (IsSeparator(*p))
      parts->emplace_back();
    else
      parts->back() += *p;
  }
  if (parts->back().empty()) parts->pop_back();
  for (const std::string& part : *parts)
    if (part.empty()) return false;
  return true;
}

// The "." and ".." entries are no way in: a path never comes back to a
// directory it has passed.
const DosEntry* SubdirectoryNamed(const std::vector<DosEntry>& entries, const std::string& name) {
  for (const DosEntry& e : entries)
    if ((e.attribute & kAttrDirectory) && !(e.attribute & kAttrLabel) && e.name[0] != '.' &&
        SameDosName(name, e.name))
      return &e;
  return nullptr;
}

}  // namespace

bool SameDosName(const std::string& typed, const char* stored) {
  size_t i = 0;
  for (; i < typed.size() && stored[i]; ++i)
    if (DosUpper(typed[i]) != DosUpper(stored[i])) return false;
  return i == typed.size() && stored[i] == '\0';
}

int ResolveVolumePath(const ImageVolume& volume, const char* path, DirectoryLister list,
                      void* context, VolumePath* out) {
  *out = VolumePath{};
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) return kDosErrPathNotFound;
  if (!parts.empty()) {
    out->last = parts.back();
    parts.pop_back();
  }
  std::vector<uint32_t> passed{kRootDirectory};
  VolumeDirectory here;
  for (const std::string& name : parts) {
    const DosEntry* found = SubdirectoryNamed(list(context, here), name);
    if (!found) return kDosErrPathNotFound;
    here = DirectoryOf(volume, *found);
    for (uint32_t earlier : passed)
      if (earlier == here.key) return kDosErrPathNotFound;
    passed.push_back(here.key);
    out->dosPath += '\\';
    out->dosPath += found->name;
  }
  out->directory = here;
  out->dosPath += '\\';
  for (char c : out->last) out->dosPath += DosUpper(c);
  return 0;
}

bool MaySearch(VolumeWalk* walk, uint32_t key, uint8_t mask, const char pattern[11]) {
  if (key == kRootDirectory) return true;
  VolumeSearch search{key, mask, {}};
  std::memcpy(search.pattern, pattern, sizeof search.pattern);
  return walk->searched.insert(search).second;
}
