// What the program and a container's reader process say to each other: a
// request goes out on their socket, the bytes it asks for come back in a
// window of memory both map, and an answer on the socket says how many.
// Used by the program's side (reader_client.cpp) and the reader's
// (reader_serve.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The most one request moves.
constexpr size_t kWindowBytes = size_t{1} << 20;
// A read ahead moves whole blocks of this size, at most this many a request,
// each into its own part of the window.
constexpr size_t kAheadBytes = 16384;
constexpr size_t kPrefetchBlocks = 16;
static_assert(kPrefetchBlocks * kAheadBytes <= kWindowBytes);
// The longest reason an answer carries.
constexpr uint32_t kReasonLimit = 4096;

// A read of size bytes from offset into the window; or, with blocks > 0, a
// read ahead of that many blocks whose numbers follow the request, answered
// with the count of them read whole (the first ones, up to the first that
// fails).
struct Request {
  uint64_t offset;
  uint64_t size;
  uint64_t blocks;
};

// The first answer is the opening's: got 0 with the disk's size, or -1 with
// the reason. Then one answer per request: got is the bytes now in the
// window (or whole blocks), or -1 with the reason.
struct Answer {
  int64_t got;
  uint64_t mediaSize;
  uint32_t reasonLength;  // the reason's bytes follow the answer
};

// Writes all size bytes; false when the other end is gone.
bool SendAll(int fd, const void* data, size_t size);
// Reads exactly size bytes; false at the end of the stream, on an error, or
// when they have not all come within timeoutMillis (-1 waits for ever).
// A signal that interrupts the wait calls onSignal when it is given.
bool ReceiveAll(int fd, void* data, size_t size, int timeoutMillis, void (*onSignal)() = nullptr);
bool SendAnswer(int fd, int64_t got, uint64_t mediaSize, const std::string& reason);
