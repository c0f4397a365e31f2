// Text into HTML for the estate report: escaping (every text in the page
// comes from the audited disks, which may be hostile), shortening labels to
// a number of characters without cutting one in two, and an output that
// collects the page and writes it to a file in large pieces. Used by the
// report's page, summary, chart and table writers.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace estate {

// The text with & < > " ' as references and control characters (which HTML
// does not allow) as U+FFFD; safe in element content and quoted attributes.
std::string Escaped(std::string_view text);

// At most maxChars characters of UTF-8 text, with "…" for the rest.
std::string Shortened(std::string_view text, size_t maxChars);

// "1 machine", "2 machines".
std::string Counted(long long count, const char* one, const char* many);

// 1234567 as "1,234,567".
std::string Grouped(long long number);

class HtmlOut {
 public:
  explicit HtmlOut(std::FILE* file) : file_(file) {}
  ~HtmlOut() { Flush(); }
  HtmlOut(const HtmlOut&) = delete;
  HtmlOut& operator=(const HtmlOut&) = delete;

  // Markup, as it stands.
  HtmlOut& operator<<(std::string_view markup);
  HtmlOut& operator<<(long long number);
  // Text, escaped.
  HtmlOut& Text(std::string_view text);
  // False once a write has failed.
  bool Flush();

 private:
  std::FILE* file_;
  std::string pending_;
  bool ok_ = true;
};

}  // namespace estate
