// Disk images held inside virtual-disk and evidence containers (VHD, VHDX,
// VMDK, QCOW, EWF/E01), opened read-only through their libraries in a
// reader process of their own (talvikon-reader, which alone loads them) and
// given to the image readers as the plain bytes of the disk they hold. The
// kind of a file comes from its content, never from its name. Used by the
// image drives; a container is read exactly as the raw image it holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class ContainerKind : uint8_t {
  kNone,  // not a container: a raw image, or not an image at all
  kVhd,   // Virtual PC / Virtual Server VHD ("conectix" footer), libvhdi
  kVhdx,  // Hyper-V VHDX ("vhdxfile" at 0), libvhdi
  kVmdk,  // VMware sparse extent ("KDMV", "COWD") or text descriptor, libvmdk
  kQcow,  // QEMU copy-on-write, versions 1 to 3 ("QFI\xfb"), libqcow
  kEwf,   // Expert Witness segment file, .E01 and on ("EVF\x09\x0d\x0a\xff\x00"), libewf
};

// How many bytes of the start and of the end of a file the signatures need.
constexpr size_t kContainerHeadBytes = 64;
constexpr size_t kContainerTailBytes = 512;

// The kind whose signature these bytes carry: head is the start of the file,
// tail its last bytes (fewer when the file is shorter).
ContainerKind ContainerKindOf(const uint8_t* head, size_t headSize, const uint8_t* tail,
                              size_t tailSize);
// The kind of a host file by its content; kNone for anything that is not a
// regular file or cannot be read.
ContainerKind ContainerKindOfFile(const std::string& path);
// The same for a file open for reading (its offset is left alone).
ContainerKind ContainerKindOfFd(int fd);

// "VHD", "VHDX", "VMDK", "QCOW", "EWF"; "" for kNone.
const char* ContainerKindName(ContainerKind kind);
// The kind of that name; kNone for any other.
ContainerKind ContainerKindNamed(const char* name);
// The library that reads the kind ("libvhdi", ...), and whether this build
// has it.
const char* ContainerLibraryName(ContainerKind kind);
bool ContainerLibraryBuilt(ContainerKind kind);

// One open container; the disk it holds is read with ReadContainer.
struct ContainerImage;
void CloseContainer(ContainerImage* image);
struct ContainerCloser {
  void operator()(ContainerImage* image) const { CloseContainer(image); }
};
using ContainerHandle = std::unique_ptr<ContainerImage, ContainerCloser>;

// Opens the container at path, of the kind its content shows, read-only.
// Split EWF sets are found from their first segment; VHD, VMDK and QCOW
// differencing images find their parents in their own directory. On failure
// returns nullptr with a one-line reason naming the file in *reason (a
// missing library, segment or parent, a damaged container).
ContainerHandle OpenContainer(const std::string& path, std::string* reason);
// The same for a regular file whose kind is known (ContainerKindOfFd).
ContainerHandle OpenContainerOfKind(ContainerKind kind, const std::string& path,
                                    std::string* reason);
// The same for a container held in memory (QCOW, VHD and VHDX only: the
// other libraries read files alone). The bytes are copied.
ContainerHandle OpenContainerInMemory(const uint8_t* data, size_t size, std::string* reason);

// The size in bytes of the disk the container holds.
uint64_t ContainerMediaSize(const ContainerImage& image);
// Reads size bytes of the disk from offset into buffer. A read that reaches
// past the end of the disk is cut there. Returns the number of bytes read,
// or -1 with a one-line reason naming the file when the library fails (a
// damaged or truncated container).
int64_t ReadContainer(ContainerImage& image, uint64_t offset, void* buffer, size_t size,
                      std::string* reason);
// Tells that the disk will soon be read at these offsets (the first bytes
// of the directories below one just listed, in the order they will be
// read): the reader process reads them ahead while the program goes on, so
// that the round trip and the library's work overlap the program's own.
// Reads give the same bytes and the same failures with or without it.
void ReadContainerAhead(ContainerImage& image, const uint64_t* offsets, size_t count);

// While the program waits for a reader's answer, a signal that interrupts
// the wait calls act (the Linux layer ends the program there when the
// signal asks it); nullptr: the wait goes on.
void ActOnSignalsWhileReading(void (*act)());
// Kills every reader process still alive, so that none stays behind when
// the program ends by a signal: kill() only, safe wherever the program ends.
void EndAllContainerReaders();
