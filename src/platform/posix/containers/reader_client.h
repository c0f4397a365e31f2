// The program's side of a container's reader process: starting it, one
// request and its answer, ending it and telling how it ended. A reader that
// dies, hangs or speaks out of turn is ended, and every later request gets
// the reason. Used by the container cache (container_cache.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/posix/containers/container_image.h"

struct ReaderProcess {
  int pid = -1;
  int channel = -1;  // Requests go out and Answers come back on this socket
  uint8_t* window = nullptr;
  ContainerKind kind = ContainerKind::kNone;
  uint64_t mediaSize = 0;
  std::string path;
  std::string broken;  // why the reader process is gone, once it is
};

// container_cache.cpp: the container of that kind at path, or held in
// memory (copied to the reader), open in a reader process of its own;
// nullptr with "<path>: <KIND> image: <reason>" in *reason on failure.
ContainerHandle StartContainerReader(ContainerKind kind, const std::string& path,
                                     std::span<const uint8_t> memory, std::string* reason);

// Starts the reader (talvikon-reader, beside the program or where the
// package installs it, never from PATH), whose library opens the container
// of the reader's kind at its path, or the bytes of memory when they are
// given; false with "<path>: <KIND> image: <reason>" when it cannot be
// started or the container cannot be opened (the reader is ended then).
bool StartReader(ReaderProcess* reader, std::span<const uint8_t> memory, std::string* reason);
// Ends the reader (the program is done with the container) and unmaps the
// window.
void StopReader(ReaderProcess* reader);

// Reads size bytes (at most a window) from offset into out (nullptr: they
// stay in the window until the next request); false with the reason on a
// refused read or a reader that is gone (broken says why then).
bool Fetch(ReaderProcess& reader, uint64_t offset, size_t size, uint8_t* out, std::string* reason);
// Asks for these blocks (at most kPrefetchBlocks) to be read ahead into the
// window; false when the reader is gone.
bool SendReadAhead(ReaderProcess& reader, const std::vector<uint64_t>& numbers);
// Waits for the answer to the read ahead of asked blocks: how many of them,
// the first ones, are in the window whole; -1 when the reader is gone.
int64_t ReceiveReadAhead(ReaderProcess& reader, size_t asked);

// container_kinds.cpp: a reason made one line: control bytes shown as '?',
// at most 300 bytes.
std::string OneLineReason(std::string text);

// reader_processes.cpp: the reader processes alive (noted when started,
// forgotten when reaped), for EndAllContainerReaders.
void NoteReaderProcess(int pid);
void ForgetReaderProcess(int pid);
