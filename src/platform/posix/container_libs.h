// What the container module asks of its per-library readers (libvhdi,
// libvmdk, libqcow, libewf), one file each, each built only when its library
// is found. Not for the rest of the platform layer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/container_image.h"

struct ContainerImage {
  virtual ~ContainerImage() = default;
  // Bytes read at offset (within the media size), or -1 with the library's
  // message in *error.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t size, std::string* error) = 0;

  ContainerKind kind = ContainerKind::kNone;
  uint64_t mediaSize = 0;
  std::string path;  // as opened, for messages
};
using ContainerPtr = std::unique_ptr<ContainerImage>;

// Differencing images name their parents; a chain longer than this is taken
// for a loop.
constexpr int kMaxParentDepth = 16;

// Each opener returns nullptr with a one-line message (without the file's
// name) in *error. depth counts the children above this image.
ContainerPtr OpenVhdiContainer(const std::string& path, int depth, std::string* error);
ContainerPtr OpenVhdiInMemory(std::vector<uint8_t> bytes, std::string* error);
ContainerPtr OpenVmdkContainer(const std::string& path, int depth, std::string* error);
ContainerPtr OpenQcowContainer(const std::string& path, int depth, std::string* error);
ContainerPtr OpenQcowInMemory(std::vector<uint8_t> bytes, std::string* error);
ContainerPtr OpenEwfContainer(const std::string& path, std::string* error);

// The host file a child image's stored parent name stands for: a relative
// name from the child's directory; an absolute name (often a path on the
// machine that made the image, Windows or Unix) by its last component beside
// the child. Empty when that is not a regular file (a missing parent, or a
// fifo or device that must not be opened).
std::string ContainerParentPath(const std::string& childPath, const std::string& storedName);
// A regular file that can be opened without blocking.
bool IsRegularHostFile(const std::string& path);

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
