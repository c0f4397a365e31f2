// Writes the fuzzing seed corpus: the archives of the reader tests, with
// small member data so the fuzzer spends its time in the headers.
// Usage: make_fuzz_seeds DIRECTORY (creates DIRECTORY/zip and DIRECTORY/arc).
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archive_bytes.h"
#include "zip_stream_bytes.h"

namespace {

using namespace archive_bytes;

// The file is closed even after a short write, and a failing close counts as failure, since
// buffered bytes may reach the disk only then.
bool WriteSeed(const std::filesystem::path& file, const std::string& bytes) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

// Streamed members, and members with sizes beside flag bit 3, with their
// central directory, whole and cut short.
std::vector<std::pair<std::string, std::string>> StreamedSeeds() {
  using zip_stream_bytes::Descriptor;
  using zip_stream_bytes::StreamZip;
  StreamZip mixed;
  mixed.Plain("README.TXT", 3)
      .Streamed("SETUP.EXE", 6, 40)
      .Streamed("EMPTY.BAT", 0, 0, Descriptor::kUnsigned)
      .Streamed("BIG.COM", 5, 9, Descriptor::kSigned64)
      .Streamed("LAST.PIF", 2, 2, Descriptor::kNone)
      .Sized("STORED.COM", 4, 4)
      .Sized("WIDE.EXE", 3, 3, Descriptor::kUnsigned64)
      .Plain("INSTALL.BAT", 2);
  std::string whole = mixed.Whole();
  std::string central = mixed.Central();
  // The comment in stream-comment holds an end-record signature, so a search backwards from the
  // end of the file meets a false one first. stream-lying passes zeros to End although the central
  // directory's bytes are there.
  return {
      {"stream-directory", whole},
      {"stream-zip64-end", mixed.WholeZip64()},
      {"stream-comment", mixed.Whole("a comment PK\x05\x06")},
      {"stream-cut", mixed.local + central.substr(0, 20)},
      {"stream-bare", mixed.local},
      {"stream-markers",
       mixed.local + central + StreamZip::End(0xFFFFFFFF, central.size(), mixed.Count())},
      {"stream-lying", mixed.local + central + StreamZip::End(0, 0, mixed.Count())},
  };
}

// 5000000000 exceeds the 32-bit limit of 4294967295, so both header sizes hold the marker and the
// extra field carries the real ones, uncompressed size first. The second, 4, matches "data", so a
// correct skip lands on A.COM.
std::string Zip64Seed() {
  std::string sizes;
  Put64(sizes, 5000000000ull);
  Put64(sizes, 4);
  return ZipLocal("BIG.EXE", kZip64Marker, kZip64Marker, Zip64Extra(sizes)) + "data" +
         ZipMember("A.COM", 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  std::filesystem::path root = argv[1];
  // Existing directories are kept, so a second run replaces seeds of the same name and leaves
  // other files alone.
  std::filesystem::create_directories(root / "zip");
  std::filesystem::create_directories(root / "arc");
  // The CR LF in one name would split a listing line if it were printed raw. In "streamed", flag
  // bit 3 is set and both sizes are 0 although four bytes of data follow.
  const std::pair<const char*, std::string> zips[] = {
      {"tools", ZipMember("SETUP.EXE", 8) + ZipMember("README.TXT", 3) +
                    ZipMember("INSTALL.BAT", 2) + ZipCentralDirectory()},
      {"names", ZipMember("BIN/SETUP.EXE", 1) + ZipMember("V1.2/SETUP.EXE", 1) +
                    ZipMember("SETUP.EXEC", 1) + ZipMember("", 1) + ZipMember("EVIL\r\n.COM", 1)},
      {"extra", ZipLocal("X.PIF", 2, 2, std::string(40, 'x')) + "dd" + ZipMember("Y.APP", 0)},
      {"streamed", ZipLocal("S.EXE", 0, 0, "", 0x0008, 8) + "data" + ZipCentralDirectory()},
      {"zip64", Zip64Seed()},
      {"zip64-bare", ZipLocal("B.EXE", kZip64Marker, kZip64Marker) + ZipMember("C.ACC", 1)},
  };
  // The length 15 (8 + 1 + 6) keeps the bytes after the NUL, which a plain literal would lose.
  // AFTER.EXE follows the end marker, so it shows whether a reader stops there.
  const std::pair<const char*, std::string> arcs[] = {
      {"edit", ArcMember("EDIT.COM", 9, 17) + ArcMember("EDIT.DOC", 4, 10) +
                   ArcMember("SETUP.EXE", 12, 23) + ArcEnd()},
      {"type1", ArcLocal("OLD.COM", 3, 3, 1) + "ccc" + ArcMember("NEW.BAT", 1, 2) + ArcEnd()},
      {"names", ArcLocal(std::string("EDIT.COM\0XY.EXE", 15), 1, 1) + "c" +
                    ArcMember("ABCDEFGHIJKLM", 0, 0) + ArcEnd() + ArcMember("AFTER.EXE", 0, 0)},
  };
  for (const auto& [name, bytes] : zips)
    if (!WriteSeed(root / "zip" / name, bytes)) return 1;
  // These share the zip directory with the seeds above, so names must differ between the two lists
  // or the later file replaces the earlier.
  for (const auto& [name, bytes] : StreamedSeeds())
    if (!WriteSeed(root / "zip" / name, bytes)) return 1;
  for (const auto& [name, bytes] : arcs)
    if (!WriteSeed(root / "arc" / name, bytes)) return 1;
  return 0;
}
