// Byte builders for ZIP local headers and ARC member headers, shared by the
// archive tests and the fuzzing seed generator. Sizes are written as given,
// so a test can state damaged or ZIP64 sizes next to the real data.
#pragma once
#include <cstdint>
#include <string>

namespace archive_bytes {

constexpr uint16_t kDate = (10 << 9) | (3 << 5) | 15;  // 15 March 1990
constexpr uint16_t kTime = (1 << 11) | (10 << 5);      // 01:10
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;

inline void Put16(std::string& bytes, uint16_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8);
}
inline void Put32(std::string& bytes, uint32_t value) {
  Put16(bytes, static_cast<uint16_t>(value));
  Put16(bytes, static_cast<uint16_t>(value >> 16));
}
inline void Put64(std::string& bytes, uint64_t value) {
  Put32(bytes, static_cast<uint32_t>(value));
  Put32(bytes, static_cast<uint32_t>(value >> 32));
}

// The local header with its stored name and extra field, without data.
inline std::string ZipLocal(const std::string& name, uint32_t compressed, uint32_t uncompressed,
                            const std::string& extra = "", uint16_t flags = 0,
                            uint16_t method = 0) {
  std::string bytes = "PK\x03\x04";
  Put16(bytes, 20);
  Put16(bytes, flags);
  Put16(bytes, method);
  Put16(bytes, kTime);
  Put16(bytes, kDate);
  Put32(bytes, 0x12345678);  // CRC-32, never checked
  Put32(bytes, compressed);
  Put32(bytes, uncompressed);
  Put16(bytes, static_cast<uint16_t>(name.size()));
  Put16(bytes, static_cast<uint16_t>(extra.size()));
  return bytes + name + extra;
}

// A stored member of size bytes: header, then that much data.
inline std::string ZipMember(const std::string& name, uint32_t size) {
  return ZipLocal(name, size, size) + std::string(size, 'd');
}

// A central directory entry and end record, which the walk never reads.
inline std::string ZipCentralDirectory() {
  std::string bytes = "PK\x01\x02";
  bytes += std::string(42, '\0');
  bytes += "PK\x05\x06";
  bytes += std::string(18, '\0');
  return bytes;
}

// The ZIP64 extended information record: the given 64-bit sizes in order
// (uncompressed first), each only where present.
inline std::string Zip64Extra(const std::string& sizes64) {
  std::string bytes;
  Put16(bytes, 0x0001);
  Put16(bytes, static_cast<uint16_t>(sizes64.size()));
  return bytes + sizes64;
}

// SETUP.EXE, README.TXT and INSTALL.BAT, the archive most tests read.
inline std::string ToolsZip() {
  return ZipMember("SETUP.EXE", 23528) + ZipMember("README.TXT", 3000) +
         ZipMember("INSTALL.BAT", 120) + ZipCentralDirectory();
}

// The 29-byte member header; the name field is padded with zero bytes.
inline std::string ArcLocal(const std::string& nameField, uint32_t compressed,
                            uint32_t uncompressed, uint8_t type = 8) {
  std::string bytes = "\x1A";
  bytes += static_cast<char>(type);
  std::string name = nameField.substr(0, 13);
  bytes += name + std::string(13 - name.size(), '\0');
  Put32(bytes, compressed);
  Put16(bytes, kDate);
  Put16(bytes, kTime);
  Put16(bytes, 0xBEEF);  // CRC-16, never checked
  Put32(bytes, uncompressed);
  return bytes;
}

// A member whose data is compressed bytes long.
inline std::string ArcMember(const std::string& name, uint32_t compressed, uint32_t uncompressed) {
  return ArcLocal(name, compressed, uncompressed) + std::string(compressed, 'c');
}

inline std::string ArcEnd() { return std::string("\x1A\x00", 2); }

// EDIT.COM, EDIT.DOC and SETUP.EXE with the end header.
inline std::string EditArc() {
  return ArcMember("EDIT.COM", 9000, 17433) + ArcMember("EDIT.DOC", 400, 1022) +
         ArcMember("SETUP.EXE", 12000, 23528) + ArcEnd();
}

}  // namespace archive_bytes
