#include "estate/base/csv_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace estate {

namespace {

// Room for the longest record and one read beyond it.
constexpr size_t kBufferBytes = 2 * kMaxRecordBytes;

long NewlinesIn(const char* from, const char* to) {
  return static_cast<long>(std::count(from, to, '\n'));
}

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8Length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  unsigned char second = byte(i + 1);
  if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
  if (lead == 0xED && second > 0x9F) return 0;  // surrogates
  if (lead == 0xF0 && second < 0x90) return 0;  // overlong
  if (lead == 0xF4 && second > 0x8F) return 0;  // past U+10FFFF
  return length;
}

// The offset of the first byte that is not UTF-8, or text.size().
size_t FirstNonUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t length = Utf8Length(text, i);
    if (length == 0) return i;
    i += length;
  }
  return i;
}

bool HasHighBit(const char* from, const char* to) {
  unsigned char any = 0;
  for (const char* p = from; p < to; ++p) any |= static_cast<unsigned char>(*p);
  return (any & 0x80) != 0;
}

}  // namespace

bool IsUtf8(std::string_view text) { return FirstNonUtf8(text) == text.size(); }

CsvReader::CsvReader(std::FILE* file) : file_(file), buffer_(kBufferBytes) {}

bool CsvReader::Fail(long line, std::string text) {
  errorLine_ = line;
  error_ = std::move(text);
  return false;
}

// Moves the unread bytes to the front and reads more after them.
bool CsvReader::Fill() {
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, used_ - start_);
    used_ -= start_;
    start_ = 0;
  }
  size_t got = std::fread(buffer_.data() + used_, 1, buffer_.size() - used_, file_);
  if (got == 0) {
    if (std::ferror(file_))
      return Fail(line_, std::string("cannot be read: ") + std::strerror(errno));
    atEnd_ = true;
  }
  used_ += got;
  return true;
}

// Finds the LF that ends the record at start_ (or the file's end), reading
// more as needed, and what the record holds: its line ends inside quotes
// and whether any byte is not ASCII. False at an error.
bool CsvReader::FindRecordEnd(RecordExtent& extent) {
  // Most records hold no quote: the LF found, none before it.
  const char* from = buffer_.data() + start_;
  const char* lf = static_cast<const char*>(std::memchr(from, '\n', used_ - start_));
  if (lf && lf - from <= static_cast<long>(kMaxRecordBytes) && !std::memchr(from, '"', lf - from)) {
    extent = {static_cast<size_t>(lf - buffer_.data()), true, 0, HasHighBit(from, lf)};
    return true;
  }
  for (;;) {
    bool inQuotes = false;
    long newlines = 0, quoteLine = line_;
    size_t quoteAt = start_;
    unsigned char high = 0;
    for (size_t i = start_; i < used_; ++i) {
      char c = buffer_[i];
      high |= static_cast<unsigned char>(c);
      if (c == '"') {
        inQuotes = !inQuotes;
        if (inQuotes) quoteLine = line_ + newlines, quoteAt = i;
      } else if (c == '\n') {
        if (!inQuotes) {
          extent = {i, true, newlines, (high & 0x80) != 0};
          return true;
        }
        ++newlines;
      }
      if (i - start_ >= kMaxRecordBytes)
        return Fail(line_, "a record longer than " + std::to_string(kMaxRecordBytes) + " bytes");
    }
    if (atEnd_) {
      // A lone quote in a plain field reads as one that opens at its place.
      bool opensField = quoteAt == start_ || buffer_[quoteAt - 1] == ',';
      if (inQuotes)
        return Fail(quoteLine, opensField ? "a quoted field is not closed"
                                          : "a quote inside an unquoted field");
      extent = {used_, false, newlines, (high & 0x80) != 0};
      return true;
    }
    if (!Fill()) return false;
  }
}

// Splits the record [start_, end) into its fields, undoing the quoting in
// place (the text only gets shorter).
bool CsvReader::Split(size_t end, CsvRecord& record) {
  size_t stop = end;
  if (stop > start_ && buffer_[stop - 1] == '\r') --stop;
  char* text = buffer_.data();
  long line = line_;
  size_t pos = start_;
  for (;;) {
    if (pos < stop && text[pos] == '"') {
      size_t write = pos + 1, read = pos + 1;
      for (;;) {
        if (text[read] == '"') {
          if (read + 1 < stop && text[read + 1] == '"') {
            text[write++] = '"';
            read += 2;
            continue;
          }
          ++read;
          break;
        }
        if (text[read] == '\n') ++line;
        text[write++] = text[read++];
      }
      record.fields.emplace_back(text + pos + 1, write - pos - 1);
      if (read == stop) return true;
      if (text[read] != ',') return Fail(line, "text after a closing quote");
      pos = read + 1;
      continue;
    }
    size_t comma = pos;
    while (comma < stop && text[comma] != ',') {
      if (text[comma] == '"') return Fail(line, "a quote inside an unquoted field");
      ++comma;
    }
    record.fields.emplace_back(text + pos, comma - pos);
    if (comma == stop) return true;
    pos = comma + 1;
  }
}

bool CsvReader::Next(CsvRecord& record) {
  record.fields.clear();
  if (failed()) return false;
  for (;;) {
    if (start_ == used_ && !atEnd_ && !Fill()) return false;
    if (start_ == used_ && atEnd_) return false;
    RecordExtent extent;
    if (!FindRecordEnd(extent)) return false;
    size_t next = extent.endsInNewline ? extent.end + 1 : extent.end;
    size_t length = extent.end - start_;
    if (length == 0 || (length == 1 && buffer_[start_] == '\r')) {
      start_ = next;
      ++line_;
      continue;
    }
    std::string_view raw(buffer_.data() + start_, length);
    size_t bad = extent.notAscii ? FirstNonUtf8(raw) : raw.size();
    if (bad != raw.size())
      return Fail(line_ + NewlinesIn(raw.data(), raw.data() + bad), "bytes that are not UTF-8");
    record.line = line_;
    if (!Split(extent.end, record)) return false;
    line_ += extent.newlines + (extent.endsInNewline ? 1 : 0);
    start_ = next;
    return true;
  }
}

}  // namespace estate
