// RFC 4180 records read from a file in large pieces: fields separated by
// commas, quoted fields with doubled quotes inside, records ended by LF or
// CR LF. Used by the RDS 2.x index build (tens of millions of lines) and the
// masters CSV reader.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CsvRecords {
 public:
  // lineBreaksInQuotes: a quoted field may hold line breaks (the program's
  // own CSV); otherwise a line is always one record, so that one stray
  // quote cannot swallow the lines after it (NSRL's text files).
  CsvRecords(std::FILE* file, bool lineBreaksInQuotes);

  // The next record's fields, valid until the next call; false at the end
  // of the file or on a read error.
  bool Next(std::vector<std::string_view>* fields);
  // The line the last record started on (1 = first).
  size_t line() const { return recordLine_; }
  // The last record's quotes were not closed where a field ends.
  bool malformed() const { return malformed_; }
  bool readError() const { return readError_; }

 private:
  int Get();
  int Peek();
  bool Refill();
  void ReadQuoted();

  std::FILE* file_;
  bool lineBreaksInQuotes_;
  std::unique_ptr<char[]> buffer_;
  size_t length_ = 0, at_ = 0;
  bool atEnd_ = false, readError_ = false, malformed_ = false;
  size_t line_ = 1, recordLine_ = 0;
  std::string text_;          // the record's field bytes, one after another
  std::vector<size_t> ends_;  // where each field ends in text_
};
