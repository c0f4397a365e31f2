// The reader process's side of the containers (talvikon-reader, the only
// program that links libvhdi, libvmdk, libqcow and libewf): what it asks of
// its per-library readers, one file each, each built only when its library
// is found, and the rules they share. Not for the rest of the platform
// layer.
//
// Each container is opened and read by its library in a process of its
// own, which serves the program's reads through shared memory. The
// libraries are not safe on hostile containers (fuzzing found reads past a
// heap buffer and null pointers followed in libqcow): a library that fails
// that way ends its reader process, and the program gets a one-line reason
// for the drive instead of a crash.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/containers/container_files.h"
#include "platform/posix/containers/container_image.h"

// A container open in its library.
struct LibraryImage {
  virtual ~LibraryImage() = default;
  // Bytes read at offset (within the media size), or -1 with the library's
  // message in *error.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t size, std::string* error) = 0;

  uint64_t mediaSize = 0;
};
using LibraryPtr = std::unique_ptr<LibraryImage>;

using LibraryOpener = std::function<LibraryPtr(std::string* error)>;
// reader_serve.cpp: opens the container with open and answers the
// program's requests on channel, with the window mapped at window, until
// the program closes its end.
void ServeReads(int channel, uint8_t* window, const LibraryOpener& open);

// container_rules.cpp: the container of that kind at path, or held in
// bytes (QCOW, VHD and VHDX only: the other libraries read files alone),
// opened by its library; nullptr with a one-line message (without the
// file's name) in *error.
LibraryPtr OpenLibraryImage(ContainerKind kind, const std::string& path, std::string* error);
LibraryPtr OpenLibraryImageInMemory(ContainerKind kind, std::vector<uint8_t> bytes,
                                    std::string* error);
// A name that a container stores (a parent's, an extent's), as a message
// shows it: at most 80 bytes.
std::string ShownName(const std::string& stored);

// Differencing images name their parents; a chain longer than this is taken
// for a loop.
constexpr int kMaxParentDepth = 16;

// The host file to open as the parent that an image at path (empty: one in
// memory), depth children down, names as stored; role names it in messages
// ("parent image", "backing file"). Empty with the reason in *error when it
// cannot be opened.
std::string ParentPathToOpen(const std::string& path, const std::string& stored, int depth,
                             const std::string& role, std::string* error);
// The reason a parent at parentPath failed to open with parentError: only
// the parent where the chain broke is named.
std::string ParentFailure(const std::string& role, const std::string& parentPath,
                          const std::string& parentError);
// The parent image opened by open(parentPath, depth + 1, &error), one more
// image of the same library; nullptr with the reason in *error.
template <class Image, class Open>
std::unique_ptr<Image> OpenParentImage(const std::string& path, const std::string& stored,
                                       int depth, const std::string& role, Open open,
                                       std::string* error) {
  std::string parentPath = ParentPathToOpen(path, stored, depth, role, error);
  if (parentPath.empty()) return nullptr;
  std::string parentError;
  std::unique_ptr<Image> parent = open(parentPath, depth + 1, &parentError);
  if (!parent) *error = ParentFailure(role, parentPath, parentError);
  return parent;
}

// Each opener returns nullptr with a one-line message (without the file's
// name) in *error. depth counts the children above this image.
LibraryPtr OpenVhdiContainer(const std::string& path, int depth, std::string* error);
LibraryPtr OpenVhdiInMemory(std::vector<uint8_t> bytes, std::string* error);
LibraryPtr OpenVmdkContainer(const std::string& path, int depth, std::string* error);
LibraryPtr OpenQcowContainer(const std::string& path, int depth, std::string* error);
LibraryPtr OpenQcowInMemory(std::vector<uint8_t> bytes, std::string* error);
LibraryPtr OpenEwfContainer(const std::string& path, std::string* error);

// The host file a child image's stored parent name stands for: a relative
// name from the child's directory; an absolute name (often a path on the
// machine that made the image, Windows or Unix) by its last component beside
// the child. Empty when that is not a regular file (a missing parent, or a
// fifo or device that must not be opened).
std::string ContainerParentPath(const std::string& childPath, const std::string& storedName);

// A library's error backtrace (innermost cause first, one line per call) as
// one line: what the outermost call could not do and, in brackets, the
// innermost cause, without the function names; control bytes made spaces,
// at most 200 bytes.
std::string LibraryErrorLine(const char* text);

// The message of a library error object, which is freed: sprint and release
// are the library's error_backtrace_sprint and error_free.
template <typename Error, typename Sprint, typename Release>
std::string TakeLibraryError(Error** error, Sprint sprint, Release release) {
  if (error == nullptr || *error == nullptr) return "unknown error";
  char text[8192] = {};
  if (sprint(*error, text, sizeof text) < 0) text[0] = '\0';
  release(error);
  std::string line = LibraryErrorLine(text);
  return line.empty() ? "unknown error" : line;
}
