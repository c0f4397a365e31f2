// Container kinds by signature, which kinds this build reads, and the
// openings that start a reader process for a container.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/containers/container_files.h"
#include "platform/posix/containers/container_image.h"
#include "platform/posix/containers/reader_client.h"
#include "platform/posix/read_full_at.h"

namespace {

// Tells which disk image container a file or a block of memory holds, by signatures at its start
// and end, and hands a kind this build can read to StartContainerReader. The table of KindFacts
// below answers the questions about names, libraries and build support. Opening goes from
// detection to two refusals, no container and no library, and only then to the reader; a refusal
// returns nullptr with its text in reason.
struct KindFacts {
  ContainerKind kind;
  const char* name;
  const char* library;
  bool built;
};

// A kind whose library is left out keeps its row with built false, so a refusal can still name it:
// "VMDK image, but this build has no libvmdk to read it". kNone has no row.
constexpr KindFacts kKinds[] = {
#ifdef TALVIKON_HAVE_LIBVHDI
    {ContainerKind::kVhd, "VHD", "libvhdi", true},
    {ContainerKind::kVhdx, "VHDX", "libvhdi", true},
#else
    {ContainerKind::kVhd, "VHD", "libvhdi", false},
    {ContainerKind::kVhdx, "VHDX", "libvhdi", false},
#endif
#ifdef TALVIKON_HAVE_LIBVMDK
    {ContainerKind::kVmdk, "VMDK", "libvmdk", true},
#else
    {ContainerKind::kVmdk, "VMDK", "libvmdk", false},
#endif
#ifdef TALVIKON_HAVE_LIBQCOW
    {ContainerKind::kQcow, "QCOW", "libqcow", true},
#else
    {ContainerKind::kQcow, "QCOW", "libqcow", false},
#endif
#ifdef TALVIKON_HAVE_LIBEWF
    {ContainerKind::kEwf, "EWF", "libewf", true},
#else
    {ContainerKind::kEwf, "EWF", "libewf", false},
#endif
};

// The loop takes rows by reference, so the pointer returned is into the static table and stays
// valid; a copy would be gone on return.
const KindFacts* FactsOf(ContainerKind kind) {
  for (const KindFacts& facts : kKinds) {
    if (facts.kind == kind) return &facts;
  }
  return nullptr;
}

// The length is passed in because the EWF signature ends in a zero byte: strlen would count 7 of
// its 8 bytes. The size test comes first, so short or empty input is never read past its end.
bool StartsWith(const uint8_t* bytes, size_t size, const char* signature, size_t length) {
  return size >= length && std::memcmp(bytes, signature, length) == 0;
}

// Reads up to size bytes at offset; the count read, 0 on an error.
size_t ReadSome(int fd, uint8_t* buffer, size_t size, off_t offset) {
  int error = 0;
  return ReadFullAt(fd, buffer, size, static_cast<uint64_t>(offset), &error);
}

std::string Named(const std::string& path, const std::string& message) {
  return path + ": " + message;
}

std::string MissingLibrary(const std::string& path, ContainerKind kind) {
  return Named(path, std::string(ContainerKindName(kind)) + " image, but this build has no " +
                         ContainerLibraryName(kind) + " to read it");
}

}  // namespace

// Signatures at the start are tried before the VHD footer, so they win when both match. With a
// tailSize of 1024 the footer is looked for at tail + 512, then at tail + 513.
ContainerKind ContainerKindOf(const uint8_t* head, size_t headSize, const uint8_t* tail,
                              size_t tailSize) {
  if (StartsWith(head, headSize, "vhdxfile", 8)) return ContainerKind::kVhdx;
  if (StartsWith(head, headSize, "QFI\xfb", 4)) return ContainerKind::kQcow;
  if (StartsWith(head, headSize, "KDMV", 4) || StartsWith(head, headSize, "COWD", 4) ||
      StartsWith(head, headSize, "# Disk DescriptorFile", 21)) {
    return ContainerKind::kVmdk;
  }
  if (StartsWith(head, headSize, "EVF\x09\x0d\x0a\xff\x00", 8)) return ContainerKind::kEwf;
  // The VHD footer is the last 512 bytes; Virtual PC before 2004 wrote 511.
  if (tailSize >= 512 && StartsWith(tail + tailSize - 512, 512, "conectix", 8)) {
    return ContainerKind::kVhd;
  }
  if (tailSize >= 511 && StartsWith(tail + tailSize - 511, 511, "conectix", 8)) {
    return ContainerKind::kVhd;
  }
  // A dynamic VHD also keeps a copy of its footer at the start.
  if (StartsWith(head, headSize, "conectix", 8)) return ContainerKind::kVhd;
  return ContainerKind::kNone;
}

ContainerKind ContainerKindOfFile(const std::string& path) {
  int fd = OpenHostFileToRead(path);
  if (fd < 0) return ContainerKind::kNone;
  ContainerKind kind = ContainerKindOfFd(fd);
  close(fd);
  return kind;
}

// The descriptor stays open for the caller. Anything but a regular file, or a failed fstat, leaves
// both sizes 0, which matches no signature and gives kNone.
ContainerKind ContainerKindOfFd(int fd) {
  struct stat st {};
  uint8_t head[kContainerHeadBytes] = {};
  uint8_t tail[kContainerTailBytes] = {};
  size_t headSize = 0;
  size_t tailSize = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    headSize = ReadSome(fd, head, sizeof head, 0);
    // A file no longer than the tail buffer is read from 0, so head and tail overlap; a longer one
    // gives exactly sizeof tail bytes, which keeps the read below within the buffer.
    off_t tailStart = st.st_size > static_cast<off_t>(sizeof tail)
                          ? st.st_size - static_cast<off_t>(sizeof tail)
                          : 0;
    tailSize = ReadSome(fd, tail, static_cast<size_t>(st.st_size - tailStart), tailStart);
  }
  return ContainerKindOf(head, headSize, tail, tailSize);
}

// A kind without a row gives "", not nullptr, so callers can build a std::string from the result.
const char* ContainerKindName(ContainerKind kind) {
  const KindFacts* facts = FactsOf(kind);
  return facts ? facts->name : "";
}

// The match is exact, including case: "VHD" is found, "vhd" gives kNone.
ContainerKind ContainerKindNamed(const char* name) {
  for (const KindFacts& facts : kKinds) {
    if (std::strcmp(facts.name, name) == 0) return facts.kind;
  }
  return ContainerKind::kNone;
}

const char* ContainerLibraryName(ContainerKind kind) {
  const KindFacts* facts = FactsOf(kind);
  return facts ? facts->library : "";
}

bool ContainerLibraryBuilt(ContainerKind kind) {
  const KindFacts* facts = FactsOf(kind);
  return facts && facts->built;
}

ContainerHandle OpenContainer(const std::string& path, std::string* reason) {
  if (!IsRegularHostFile(path)) {
    *reason = OneLineReason(Named(path, "not a regular file that can be read"));
    return nullptr;
  }
  return OpenContainerOfKind(ContainerKindOfFile(path), path, reason);
}

ContainerHandle OpenContainerOfKind(ContainerKind kind, const std::string& path,
                                    std::string* reason) {
  // This test must precede the library test: kNone counts as not built and would be refused with
  // an empty kind and library name.
  if (kind == ContainerKind::kNone) {
    *reason = OneLineReason(Named(path, "not a disk image container"));
    return nullptr;
  }
  if (!ContainerLibraryBuilt(kind)) {
    *reason = OneLineReason(MissingLibrary(path, kind));
    return nullptr;
  }
  return StartContainerReader(kind, path, {}, reason);
}

ContainerHandle OpenContainerInMemory(const uint8_t* data, size_t size, std::string* reason) {
  const std::string path = "(memory)";
  size_t tailSize = size < kContainerTailBytes ? size : kContainerTailBytes;
  // Empty input is settled here, before any arithmetic on data, which may then be null.
  ContainerKind kind = size == 0 ? ContainerKind::kNone
                                 : ContainerKindOf(data, size, data + size - tailSize, tailSize);
  if (kind == ContainerKind::kNone) {
    *reason = Named(path, "not a disk image container");
    return nullptr;
  }
  if (!ContainerLibraryBuilt(kind)) {
    *reason = MissingLibrary(path, kind);
    return nullptr;
  }
  return StartContainerReader(kind, path, {data, size}, reason);
}

std::string OneLineReason(std::string text) {
  for (char& c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
    // letters in a path would turn into '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  if (text.size() > 300) text.resize(300);
  return text;
}
