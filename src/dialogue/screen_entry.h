// The screen operations the whole dialogue is built on: the one-line field
// editor and its key reader, the F1 pop-up, the StatusLine on row 24, the
// ScanWindow lines, the progress counts, the list of existing files and the
// clearing of the lower screen. Each leaves the attribute at attrNormal.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeyF1 = 128 + 59;

// A mandatory field takes Enter only once something is typed in it.
enum class FieldEntry : uint8_t { kOptional, kMandatory };
// Edits buffer (capacity at least width + 1) at row, column until Enter is
// accepted.
void FieldEditor(char* buffer, int row, int column, int width, FieldEntry entry);
// The character code, or 128 + scan code for keys without a character.
int ReadKey();
void HelpPopup();
void PrintAt(int row, int column, const char* text);
void PlaceCursor(int row, int column);
void StatusLine(const char* text);
void WindowLine(const char* text);
void ShowRunningCounts();
// The text of the running counts, cut to fit size.
void FormatRunningCounts(char* text, size_t size);
void ListMatchingFiles(const char* pattern, int firstRow);
void ClearBelow(int row);
// Waits for one key without echo (a key without a character counts once).
void WaitForAnyKey();
// Reads keys without echo until one of the letters in answers (upper case,
// lower case accepted) is pressed; returns it upper-cased.
char AskLetter(const char* answers);
