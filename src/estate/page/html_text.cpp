/*
 * Turns text into HTML and collects the page in memory, handing it to the file in pieces of at
 * least 64 KiB except for the last. Markup goes in through <<, while Text escapes on the way; both
 * end in the same buffer. The first failed write is remembered, and later output is dropped.
 */
#include "estate/page/html_text.h"

namespace estate {

namespace {

constexpr size_t kFlushBytes = 1 << 16;
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Takes an unsigned char because a signed one would make the bytes of non-ASCII UTF-8 negative,
// and so control characters. A carriage return counts as a control here.
bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F; }

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if (IsControl(static_cast<unsigned char>(c)))
          out += kReplacement;
        else
          out += c;
    }
  }
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

// Shorten before escaping, as WriteBar does; the other way round a cut could fall inside a
// reference such as &amp;. With a limit of 3, "abcde" becomes "abc" and the ellipsis, while "abc"
// stays whole.
std::string Shortened(std::string_view text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // not a first byte
    if (chars == maxChars) return std::string(text.substr(0, i)) + "\xE2\x80\xA6";
    ++chars;
  }
  return std::string(text);
}

std::string Counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Grouped(long long number) {
  std::string digits = std::to_string(number < 0 ? -number : number);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 the digits left are 6 at index 1 and 3 at index 4, so the commas go there.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return number < 0 ? "-" + out : out;
}

HtmlOut& HtmlOut::operator<<(std::string_view markup) {
  pending_.append(markup);
  if (pending_.size() >= kFlushBytes) Flush();
  return *this;
}

HtmlOut& HtmlOut::operator<<(long long number) { return *this << std::to_string(number); }

HtmlOut& HtmlOut::Text(std::string_view text) {
  AppendEscaped(pending_, text);
  if (pending_.size() >= kFlushBytes) Flush();
  return *this;
}

bool HtmlOut::Flush() {
  if (ok_ && !pending_.empty() &&
      std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size())
    ok_ = false;
  // Cleared even after a failure, so the buffer does not grow for the rest of the page.
  pending_.clear();
  return ok_;
}

}  // namespace estate
