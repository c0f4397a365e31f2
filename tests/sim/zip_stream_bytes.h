// Byte builder for ZIP archives with streamed members (flag bit 3, sizes in
// a data descriptor behind the data) and the central directory that
// describes them, shared by the streamed-member tests and the fuzzing seeds.
// The entries are kept apart from the bytes so a test can make them lie.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive_bytes.h"

namespace zip_stream_bytes {

using namespace archive_bytes;

enum class Descriptor {
  kSigned,      // PK 07 08, CRC-32, 32-bit sizes
  kUnsigned,    // CRC-32 and 32-bit sizes without the signature
  kSigned64,    // PK 07 08, CRC-32, 64-bit sizes; the local header gives ZIP64 sizes
  kUnsigned64,  // CRC-32 and 64-bit sizes; the local header gives ZIP64 sizes
  kNone,        // flag bit 3 and nothing behind the data
};

inline bool Wide(Descriptor form) {
  return form == Descriptor::kSigned64 || form == Descriptor::kUnsigned64;
}

struct CentralEntry {
  std::string name;
  uint32_t crc;
  uint64_t compressed;
  uint64_t uncompressed;
  uint64_t offset;
  bool zip64;  // sizes and offset stand in a ZIP64 record
};

inline std::string DescriptorBytes(Descriptor form, uint32_t crc, uint64_t compressed,
                                   uint64_t uncompressed) {
  std::string bytes;
  if (form == Descriptor::kNone) return bytes;
  if (form == Descriptor::kSigned || form == Descriptor::kSigned64) bytes += "PK\x07\x08";
  Put32(bytes, crc);
  if (Wide(form)) {
    Put64(bytes, compressed);
    Put64(bytes, uncompressed);
  } else {
    Put32(bytes, static_cast<uint32_t>(compressed));
    Put32(bytes, static_cast<uint32_t>(uncompressed));
  }
  return bytes;
}

struct StreamZip {
  std::string local;  // the local headers, data and descriptors
  std::vector<CentralEntry> entries;

  // A member whose sizes stand in its local header.
  StreamZip& Plain(const std::string& name, uint32_t size) {
    entries.push_back({name, 0x12345678, size, size, local.size(), false});
    local += ZipMember(name, size);
    return *this;
  }
  // A streamed member: zero sizes in its header, compressed bytes of data,
  // then the descriptor.
  StreamZip& Streamed(const std::string& name, uint32_t compressed, uint32_t uncompressed,
                      Descriptor form = Descriptor::kSigned) {
    return Described(name, compressed, uncompressed, form, false);
  }
  // A member whose sizes stand in its local header (in a ZIP64 record for
  // the 64-bit forms) beside flag bit 3, and again in the descriptor behind
  // its data, as Info-ZIP writes stored members to a pipe.
  StreamZip& Sized(const std::string& name, uint32_t compressed, uint32_t uncompressed,
                   Descriptor form = Descriptor::kSigned) {
    return Described(name, compressed, uncompressed, form, true);
  }

  std::string Central() const {
    std::string bytes;
    for (const CentralEntry& entry : entries) {
      std::string extra;
      if (entry.zip64) {
        std::string sizes;
        Put64(sizes, entry.uncompressed);
        Put64(sizes, entry.compressed);
        Put64(sizes, entry.offset);
        extra = Zip64Extra(sizes);
      }
      bytes += "PK\x01\x02";
      Put16(bytes, 20);
      Put16(bytes, 20);
      Put16(bytes, 0x0008);
      Put16(bytes, 8);
      Put16(bytes, kTime);
      Put16(bytes, kDate);
      Put32(bytes, entry.crc);
      Put32(bytes, entry.zip64 ? kZip64Marker : static_cast<uint32_t>(entry.compressed));
      Put32(bytes, entry.zip64 ? kZip64Marker : static_cast<uint32_t>(entry.uncompressed));
      Put16(bytes, static_cast<uint16_t>(entry.name.size()));
      Put16(bytes, static_cast<uint16_t>(extra.size()));
      Put16(bytes, 0);  // comment
      Put16(bytes, 0);  // disk
      Put16(bytes, 0);  // internal attributes
      Put32(bytes, 0);  // external attributes
      Put32(bytes, entry.zip64 ? kZip64Marker : static_cast<uint32_t>(entry.offset));
      bytes += entry.name + extra;
    }
    return bytes;
  }

  size_t DirectoryStart() const { return local.size(); }
  size_t DirectorySize() const { return Central().size(); }

  // The end-of-central-directory record.
  static std::string End(uint64_t offset, uint64_t size, uint16_t count,
                         const std::string& comment = "") {
    std::string bytes = "PK\x05\x06";
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, count);
    Put16(bytes, count);
    Put32(bytes, static_cast<uint32_t>(size));
    Put32(bytes, static_cast<uint32_t>(offset));
    Put16(bytes, static_cast<uint16_t>(comment.size()));
    return bytes + comment;
  }
  // The ZIP64 end record and its locator, which names where it stands.
  static std::string Zip64End(uint64_t offset, uint64_t size, uint64_t count, uint64_t at,
                              const char* signature = "PK\x06\x06") {
    std::string bytes = signature;
    Put64(bytes, 44);
    Put16(bytes, 45);
    Put16(bytes, 45);
    Put32(bytes, 0);
    Put32(bytes, 0);
    Put64(bytes, count);
    Put64(bytes, count);
    Put64(bytes, size);
    Put64(bytes, offset);
    bytes += "PK\x06\x07";
    Put32(bytes, 0);
    Put64(bytes, at);
    Put32(bytes, 1);
    return bytes;
  }

  uint16_t Count() const { return static_cast<uint16_t>(entries.size()); }
  // The whole archive as a seekable writer leaves it.
  std::string Whole(const std::string& comment = "") const {
    return local + Central() + End(DirectoryStart(), DirectorySize(), Count(), comment);
  }
  // With ZIP64 end records, the end record's fields all markers.
  std::string WholeZip64() const {
    std::string central = Central();
    std::string bytes = local + central;
    bytes += Zip64End(DirectoryStart(), central.size(), Count(), bytes.size());
    return bytes + End(kZip64Marker, kZip64Marker, 0xFFFF);
  }

 private:
  // Flag bit 3, the sizes in the header (stored) or not (deflated), the data,
  // then the descriptor in its form.
  StreamZip& Described(const std::string& name, uint32_t compressed, uint32_t uncompressed,
                       Descriptor form, bool sizesInHeader) {
    uint32_t crc = 0xC0DE0000u + static_cast<uint32_t>(entries.size());
    bool zip64 = Wide(form);
    entries.push_back({name, crc, compressed, uncompressed, local.size(), zip64});
    uint32_t headerCompressed = sizesInHeader ? compressed : 0;
    uint32_t headerUncompressed = sizesInHeader ? uncompressed : 0;
    uint16_t method = sizesInHeader ? 0 : 8;
    std::string sizes;
    Put64(sizes, headerUncompressed);
    Put64(sizes, headerCompressed);
    local += zip64 ? ZipLocal(name, kZip64Marker, kZip64Marker, Zip64Extra(sizes), 0x0008, method)
                   : ZipLocal(name, headerCompressed, headerUncompressed, "", 0x0008, method);
    local += std::string(compressed, 'z');
    local += DescriptorBytes(form, crc, compressed, uncompressed);
    return *this;
  }
};

}  // namespace zip_stream_bytes
