// Small text rules shared by the known-software readers: hex digests in the
// forms sources store them, DOS name comparison, and the clean UTF-8 that
// the product, version and maker texts are given out in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// True when text is exactly digits hex digits, of either case.
bool IsHexDigest(std::string_view text, size_t digits);
// The upper-case form (RDS databases store hashes so) and the lower-case one.
std::string UpperHex(std::string_view text);
std::string LowerHex(std::string_view text);
// Hex digits into bytes (length/2 of them); false on any other character.
bool DecodeHex(std::string_view text, uint8_t* bytes);

// Names compared as DOS compares them: letters a-z equal to A-Z, every other
// byte only to itself.
bool SameDosName(std::string_view a, std::string_view b);
std::string UpperDosName(std::string_view name);

// Text from a source as UTF-8 without control characters: valid UTF-8 kept,
// any other byte taken as Latin-1, control characters (C0, DEL, C1) made
// blanks.
std::string CleanText(std::string_view text);
// Copies text into out (size bytes with the terminator), cut at a UTF-8
// character boundary when it does not fit.
void CopyCut(char* out, size_t size, std::string_view text);
