#include "report/csv_text.h"

#include <cstring>

#include "platform/host.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kFormulaStarts[] = "=+-@\t\r";
constexpr char kQuotedFor[] = ",\"\r\n";

void Raw(CsvRowText* row, const char* text, size_t n) {
  if (row->length + n >= row->capacity) {
    row->cut = true;
    return;
  }
  std::memcpy(row->text + row->length, text, n);
  row->length += n;
}

// Where a cell's text goes: measured first (its first character, whether it
// must be quoted), then written, a quote inside a quoted cell doubled.
struct Sink {
  CsvRowText* row = nullptr;  // nullptr: measuring
  bool quoted = false;
  char first = '\0';
  bool started = false;
  bool special = false;
  void Put(const char* text, size_t n) {
    if (n == 0) return;
    if (!row) {
      if (!started) first = text[0];
      started = true;
      for (size_t i = 0; i < n; ++i) special = special || std::strchr(kQuotedFor, text[i]);
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      if (quoted && text[i] == '"') Raw(row, "\"", 1);
      Raw(row, text + i, 1);
    }
  }
  void Escaped(unsigned char byte) {
    const char text[4] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    Put(text, sizeof text);
  }
};

bool IsControl(uint32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

// The length of the well-formed UTF-8 sequence at text (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF) and its character;
// 0 when the bytes there are no such sequence.
size_t Utf8Sequence(const unsigned char* text, size_t n, uint32_t* ch) {
  unsigned char b = text[0];
  if (b < 0x80) {
    *ch = b;
    return 1;
  }
  size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4
                                           : 0;
  if (length == 0 || length > n) return 0;
  unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
  unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
  if (text[1] < low || text[1] > high) return 0;
  uint32_t value = b & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i > 1 && (text[i] < 0x80 || text[i] > 0xBF)) return 0;
    value = value << 6 | (text[i] & 0x3F);
  }
  *ch = value;
  return length;
}

// DOS text: CP437 in UTF-8; a control byte '?' in a name, \xHH in a path.
void PutDosText(Sink* sink, const char* text, bool inPath) {
  for (const char* p = text; *p; ++p) {
    unsigned char byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte == 0x7F) {
      if (inPath)
        sink->Escaped(byte);
      else
        sink->Put("?", 1);
    } else if (byte < 0x80) {
      sink->Put(p, 1);
    } else {
      const char one[2] = {*p, '\0'};
      char glyph[4];
      sink->Put(glyph, HostTextOf(one, glyph, sizeof glyph));
    }
  }
}

// The host's bytes: UTF-8 as it stands, anything else \xHH, and the
// backslash that introduces those doubled.
void PutHostBytes(Sink* sink, const char* text, size_t n) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < n;) {
    uint32_t ch = 0;
    size_t length = bytes[i] == '\\' ? 0 : Utf8Sequence(bytes + i, n - i, &ch);
    if (bytes[i] == '\\') {
      sink->Put("\\\\", 2);
      ++i;
    } else if (length > 0 && !IsControl(ch)) {
      sink->Put(text + i, length);
      i += length;
    } else {
      sink->Escaped(bytes[i++]);
    }
  }
}

// UTF-8 text as it stands; what would break the file's rules shows as '?'.
void PutText(Sink* sink, const char* text) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0, n = std::strlen(text); i < n;) {
    uint32_t ch = 0;
    size_t length = Utf8Sequence(bytes + i, n - i, &ch);
    if (length > 0 && !IsControl(ch)) {
      sink->Put(text + i, length);
      i += length;
    } else {
      sink->Put("?", 1);
      i += length > 0 ? length : 1;
    }
  }
}

void PutCell(Sink* sink, CsvCell kind, const char* text, size_t hostLength) {
  switch (kind) {
    case CsvCell::kProgram:
      sink->Put(text, std::strlen(text));
      return;
    case CsvCell::kDosName:
      PutDosText(sink, text, false);
      return;
    case CsvCell::kHostPath:
      PutHostBytes(sink, text, hostLength);
      PutDosText(sink, text + hostLength, true);
      return;
    case CsvCell::kText:
      PutText(sink, text);
      return;
  }
}

}  // namespace

void AddCsvCell(CsvRowText* row, CsvCell kind, const char* text, size_t hostLength) {
  if (row->cells++ > 0) Raw(row, ",", 1);
  Sink measured;
  PutCell(&measured, kind, text, hostLength);
  bool guarded =
      kind != CsvCell::kProgram && measured.started && std::strchr(kFormulaStarts, measured.first);
  Sink sink;
  sink.row = row;
  sink.quoted = measured.special;
  if (sink.quoted) Raw(row, "\"", 1);
  if (guarded) Raw(row, "'", 1);
  PutCell(&sink, kind, text, hostLength);
  if (sink.quoted) Raw(row, "\"", 1);
}

void EndCsvRow(CsvRowText* row) { Raw(row, "\r\n", 2); }
