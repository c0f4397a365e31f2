#include "identify/csv_records.h"

namespace {
constexpr size_t kPieceSize = 1 << 20;
}

CsvRecords::CsvRecords(std::FILE* file, bool lineBreaksInQuotes)
    : file_(file), lineBreaksInQuotes_(lineBreaksInQuotes), buffer_(new char[kPieceSize]) {}

bool CsvRecords::Refill() {
  if (atEnd_) return false;
  length_ = std::fread(buffer_.get(), 1, kPieceSize, file_);
  at_ = 0;
  if (length_ == 0) {
    atEnd_ = true;
    readError_ = std::ferror(file_) != 0;
    return false;
  }
  return true;
}

inline int CsvRecords::Peek() {
  if (at_ == length_ && !Refill()) return EOF;
  return static_cast<unsigned char>(buffer_[at_]);
}

inline int CsvRecords::Get() {
  int c = Peek();
  if (c != EOF) ++at_;
  if (c == '\n') ++line_;
  return c;
}

// After the opening quote, up to the quote that closes the field. A quote
// that is neither doubled nor followed by a field's end is taken as it
// stands (lists made by hand hold such names).
void CsvRecords::ReadQuoted() {
  for (;;) {
    int c = Get();
    if (c == EOF) {
      malformed_ = true;
      return;
    }
    if (c == '"') {
      int next = Peek();
      if (next == '"') {
        Get();
      } else if (next == ',' || next == '\n' || next == '\r' || next == EOF) {
        return;
      }
      text_ += '"';
      continue;
    }
    if (c == '\n' && !lineBreaksInQuotes_) {
      // The record ends here all the same; the caller sees it as malformed.
      malformed_ = true;
      at_ -= 1;
      --line_;
      if (!text_.empty() && text_.back() == '\r') text_.pop_back();
      return;
    }
    text_ += static_cast<char>(c);
  }
}

bool CsvRecords::Next(std::vector<std::string_view>* fields) {
  fields->clear();
  text_.clear();
  ends_.clear();
  malformed_ = false;
  if (Peek() == EOF) return false;
  recordLine_ = line_;
  for (;;) {
    int c = Get();
    if (c == '"' && (ends_.empty() ? text_.empty() : text_.size() == ends_.back())) {
      ReadQuoted();
      continue;
    }
    if (c == ',' || c == '\n' || c == EOF) {
      if (c != ',' && text_.size() > (ends_.empty() ? 0 : ends_.back()) && text_.back() == '\r')
        text_.pop_back();
      ends_.push_back(text_.size());
      if (c == ',') continue;
      break;
    }
    text_ += static_cast<char>(c);
  }
  size_t start = 0;
  for (size_t end : ends_) {
    fields->emplace_back(text_.data() + start, end - start);
    start = end;
  }
  return true;
}
