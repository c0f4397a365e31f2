// TALVIKON_DRIVES: "C=/srv/pc/c;D=/mnt/cd,removable;F=/mnt/share,remote;
// E=/data,label=MYDISK" names the drives of the whole run.
#include <string>
#include <vector>

#include "platform/posix/drives.h"

namespace {

// Turns the text of a drive map into a table indexed by drive letter, A at 0. ParseDriveMap splits
// the text at semicolons, ParseEntry fills one drive from each entry, and ApplyOption adds the
// options. An error travels up as a text, empty on success, and the first one empties the whole
// table. SplitOn returns at least one part, even for empty text, and ParseEntry relies on that for
// its first field.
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

int LetterIndex(const std::string& letter) {
  if (letter.size() != 1) return -1;
  char c = letter[0];
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// The problem with one option, or "" when it is good.
std::string ApplyOption(const std::string& option, HostDrive* drive) {
  if (option == "removable") {
    drive->removable = true;
  } else if (option == "remote") {
    drive->remote = true;
  } else if (option.compare(0, 6, "label=") == 0) {
    if (option.size() == 6) return "empty label";
    drive->label = DosLabelText(option.substr(6));
  } else {
    return "unknown option '" + option + "'";
  }
  return "";
}

std::string ParseEntry(const std::string& entry, DriveTable* table) {
  // The first '=' ends the letter, so a path may hold more of them: "D=/a=b" gives index 3 and
  // root "/a=b".
  size_t equals = entry.find('=');
  if (equals == std::string::npos) return "no '=' after the drive letter";
  int index = LetterIndex(entry.substr(0, equals));
  if (index < 0) return "bad drive letter";
  HostDrive& drive = (*table)[index];
  // A stored root is never empty, since NormalHostPath gives at least "/", so a filled one marks a
  // letter already named: "c=/a;C=/b" fails at the second entry.
  if (!drive.root.empty()) return "drive letter named twice";
  std::vector<std::string> fields = SplitOn(entry.substr(equals + 1), ',');
  if (fields[0].empty()) return "empty path";
  if (fields[0][0] != '/') return "relative path";
  drive = HostDrive{};
  drive.root = NormalHostPath(fields[0]);
  drive.labelKnown = true;
  for (size_t i = 1; i < fields.size(); ++i) {
    std::string problem = ApplyOption(fields[i], &drive);
    if (!problem.empty()) return problem;
  }
  return "";
}

}  // namespace

bool ParseDriveMap(const std::string& text, DriveTable* table, std::string* problem) {
  *table = DriveTable{};
  for (const std::string& entry : SplitOn(text, ';')) {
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

// Works on the text alone, so links are not followed: "/a/./b//../c" becomes "/a/c", and a ".." at
// the root is dropped.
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
