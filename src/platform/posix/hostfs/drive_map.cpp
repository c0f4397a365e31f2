// TALVIKON_DRIVES: "C=/srv/pc/c;D=/mnt/cd,removable;F=/mnt/share,remote;
// E=/data,label=MYDISK" names the drives of the whole run. A backslash
// quotes the character after it ("C=/srv/a\;b" maps /srv/a;b); a relative
// path is taken from the current directory when the map is read.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/posix_internal.h"

namespace {

std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The parts between the separators that no backslash quotes, each as typed
// (its backslashes kept).
std::vector<std::string> SplitUnquoted(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == separator) {
      parts.emplace_back();
      continue;
    }
    parts.back() += text[i];
    if (text[i] == '\\' && i + 1 < text.size()) parts.back() += text[++i];
  }
  return parts;
}

// The text with each backslash's quoting undone; false when a backslash
// ends it and so quotes nothing.
bool Unquoted(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (++i == text.size()) return false;
    }
    *out += text[i];
  }
  return true;
}

// A path of the map as the run takes it: from the current directory when
// it is relative; "" when that directory cannot be told.
std::string RootOf(const std::string& path) {
  if (path[0] == '/') return NormalHostPath(path);
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return "";
  return NormalHostPath(std::string(cwd) + "/" + path);
}

int LetterIndex(const std::string& letter) {
  if (letter.size() != 1) return -1;
  char c = letter[0];
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// The problem with one option, or "" when it is good.
std::string ApplyOption(const std::string& option, HostDrive* drive) {
  if (option == "removable" || option == "fixed") {
    drive->removable = option == "removable";
    drive->mediaGiven = true;
  } else if (option == "remote") {
    drive->remote = true;
  } else if (option.compare(0, 6, "label=") == 0) {
    if (option.size() == 6) return "empty label";
    drive->label = DosLabelText(option.substr(6));
    drive->labelGiven = true;
  } else {
    return "unknown option '" + option + "'";
  }
  return "";
}

std::string ParseEntry(const std::string& entry, DriveTable* table) {
  size_t equals = entry.find('=');
  if (equals == std::string::npos) return "no '=' after the drive letter";
  int index = LetterIndex(entry.substr(0, equals));
  if (index < 0) return "bad drive letter";
  HostDrive& drive = (*table)[index];
  if (!drive.root.empty()) return "drive letter named twice";
  std::vector<std::string> fields = SplitUnquoted(entry.substr(equals + 1), ',');
  for (std::string& field : fields)
    if (!Unquoted(std::string(field), &field)) return "a backslash at the end quotes nothing";
  if (fields[0].empty()) return "empty path";
  std::string root = RootOf(fields[0]);
  if (root.empty()) return "relative path, and the current directory cannot be read";
  drive = HostDrive{};
  drive.root = root;
  drive.labelKnown = true;
  for (size_t i = 1; i < fields.size(); ++i) {
    std::string problem = ApplyOption(fields[i], &drive);
    if (!problem.empty()) return problem;
  }
  return "";
}

}  // namespace

std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

std::vector<DriveMapEntry> DriveMapEntries(const std::string& text) {
  std::vector<DriveMapEntry> entries;
  for (const std::string& entry : SplitUnquoted(text, ';')) {
    if (!entry.empty()) entries.push_back({LetterIndex(entry.substr(0, entry.find('='))), entry});
  }
  return entries;
}

bool ParseDriveMap(const std::string& text, DriveTable* table, std::string* problem) {
  *table = DriveTable{};
  for (const std::string& entry : SplitUnquoted(text, ';')) {
    if (entry.empty()) continue;  // "C=/a;" or "C=/a;;D=/b"
    std::string trouble = ParseEntry(entry, table);
    if (!trouble.empty()) {
      *problem = "bad entry \"" + entry + "\": " + trouble;
      *table = DriveTable{};
      return false;
    }
  }
  return true;
}

std::string NormalHostPath(const std::string& path) {
  std::vector<std::string> kept;
  for (const std::string& part : SplitOn(path, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string normal;
  for (const std::string& part : kept) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}
