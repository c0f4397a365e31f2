// Text forms of DOS dates and times, the split of a file name at its dot and
// the copy of a stretch of text: the conversions behind the listing's
// columns. Used by the tree walk, the archive readers and the page header.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kDateTextSize = 10;      // "%2d-%02d-%2.2d": 8 characters, at most 9
constexpr size_t kTimeTextSize = 8;       // "%2d:%02d%c": 6
constexpr size_t kNamePartSize = 80;      // name part of a member name, cut at 79
constexpr size_t kExtensionSize = 5;      // up to four characters: a fourth means "not 8.3"
constexpr size_t kAttributeTextSize = 5;  // "rhsa"

void FormatDosDate(char* text, uint16_t date);  // text: kDateTextSize bytes
void FormatDosTime(char* text, uint16_t time);  // text: kTimeTextSize bytes
// The listing's attribute letters: r, h, s and a for read-only, hidden,
// system and archive, '-' for each bit not set.
void FormatAttributes(char (&text)[kAttributeTextSize], uint8_t attribute);
// Splits at the first dot. The name part is cut to fit namePartSize; the
// extension keeps at most four characters, so "EXEC" never equals "EXE".
void SplitFileName(const char* name, char* namePart, size_t namePartSize, char* extension);
// Writes value in decimal, right-aligned in width places filled with pad
// ("%*ld", "%0*ld"), without a terminator; returns the end. at needs room for
// width characters or 20, whichever is more. Made by hand: the walk converts
// every entry it finds and counts after every file.
char* PutDecimal(char* at, long value, int width, char pad);
// Formats into a bounded buffer; what does not fit is cut (screen texts are
// cut to their rows anyway).
void FormatText(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The full name "%s%s.%s" of path, name part and extension, cut to fit;
// returns the length it needs, as snprintf does. Made for every file shown.
size_t FormFullName(char* buffer, size_t size, const char* path, const char* namePart,
                    const char* extension);
// A stored name may hold any byte; control characters (below 20h, and 7Fh)
// would break the listing's lines and pages or act on a terminal, so the
// listing shows them as '?' (DOS never allows them in a name, so no real
// name changes). MakeShowable changes text in place; ShowableText gives text
// itself when it holds none, else a copy in buffer, cut to fit.
void MakeShowable(char* text);
const char* ShowableText(const char* text, char* buffer, size_t size);
// Copies length characters from position start (1 = first) and terminates.
void CopySubstring(char* destination, const char* source, int16_t start, int16_t length);
