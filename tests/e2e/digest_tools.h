// The digests of files as the tools give them (Python's zlib, md5sum,
// sha1sum, sha256sum, unzip -v), and the CSV rows of a run with its start
// masked, for the end-to-end tests of --hash and --known.
#pragma once
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace e2e {

// What a shell command prints (standard error dropped).
inline std::string Captured(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// "crc32,md5,sha1,sha256" of a file, from the tools.
inline std::string ToolDigests(const std::string& file) {
  const std::string quoted = "'" + file + "'";
  std::string crc = Captured(
      "python3 -c 'import sys, zlib; print(\"%08x\" % zlib.crc32(open(sys.argv[1], "
      "\"rb\").read()))' " +
      quoted);
  auto first = [](const std::string& text) { return text.substr(0, text.find_first_of(" \n")); };
  return first(crc) + "," + first(Captured("md5sum " + quoted)) + "," +
         first(Captured("sha1sum " + quoted)) + "," + first(Captured("sha256sum " + quoted));
}

// The CRC-32 column of `unzip -v` for a member.
inline std::string UnzipCrc(const std::string& zip, const std::string& member) {
  std::string listing = Captured("unzip -v '" + zip + "'");
  std::smatch found;
  std::regex line(R"(\s([0-9a-f]{8})\s+)" + member + R"(\n)");
  return std::regex_search(listing, found, line) ? found[1].str() : "";
}

// The CSV's rows without the header, the run's start masked.
inline std::vector<std::string> Rows(const std::string& csv) {
  std::vector<std::string> rows;
  static const std::regex at(R"(^([^,]*),[^,]*,)");
  size_t start = csv.find("\r\n");
  while (start != std::string::npos && start + 2 < csv.size()) {
    size_t end = csv.find("\r\n", start + 2);
    rows.push_back(std::regex_replace(csv.substr(start + 2, end - start - 2), at, "$1,<at>,"));
    start = end;
  }
  return rows;
}

}  // namespace e2e
