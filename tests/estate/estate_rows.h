// The CSV files of the estate tests, in the format talvikon --csv writes:
// the headers of each version, and rows that end in CR LF.
#pragma once
#include <string>
#include <vector>

namespace estate_test {

constexpr char kFullHeader[] =
    "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
    "host_path,crc32,md5,sha1,sha256,product,version,maker,match\r\n";
constexpr char kPlainHeader[] =
    "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
    "host_path\r\n";
// Before machine and audited_at were written.
constexpr char kOldHeader[] =
    "drive,directory,name,extension,size,date,time,attributes,archive,host_path\r\n";

// Rows joined with CR LF after each.
inline std::string Rows(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += row + "\r\n";
  return out;
}

}  // namespace estate_test
