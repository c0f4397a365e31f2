// Reads RFC 4180 CSV files one record at a time, for the inventory loader and
// the licence file. Quoted fields may hold commas, doubled quotes and line
// ends; records end in CR LF or LF; an empty line is skipped. Every record
// knows the physical line it starts on, and an error names the line where the
// file goes wrong. The file is read through one bounded buffer: a record
// longer than kMaxRecordBytes is an error, not a reason to grow.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace estate {

constexpr size_t kMaxRecordBytes = 1 << 20;

struct CsvRecord {
  std::vector<std::string_view> fields;  // valid until the next read
  long line = 0;                         // where the record starts, from 1
};

class CsvReader {
 public:
  // Reads from file, which stays the caller's to close.
  explicit CsvReader(std::FILE* file);

  // The next record: true with one, false at the end of the file or at an
  // error (failed() then says so, with errorLine() and error()).
  bool Next(CsvRecord& record);

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  long errorLine() const { return errorLine_; }

 private:
  struct RecordExtent {
    size_t end = 0;  // the record's LF, or the file's end
    bool endsInNewline = false;
    long newlines = 0;  // inside its quoted fields
    bool notAscii = false;
  };
  bool Fill();
  bool FindRecordEnd(RecordExtent& extent);
  bool Split(size_t end, CsvRecord& record);
  bool Fail(long line, std::string text);

  std::FILE* file_;
  std::vector<char> buffer_;
  size_t start_ = 0;  // the next record's first byte
  size_t used_ = 0;   // bytes read into the buffer
  bool atEnd_ = false;
  long line_ = 1;  // the line of buffer_[start_]
  std::string error_;
  long errorLine_ = 0;
};

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

}  // namespace estate
