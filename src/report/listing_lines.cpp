#include "report/listing_lines.h"

#include <cstdio>
#include <cstring>

#include "report/page_layout.h"
#include "state/run_state.h"
#include "support/text_convert.h"

namespace {

// An entry line, made by hand: vsnprintf was the largest part of writing
// the listing of a disk image. Each piece is cut where the formatted write
// of one piece would have cut it; no line here comes near that.
class EntryLine {
 public:
  void Put(const char* piece) { PutPadded(piece, 0, false); }
  // "%-Ns" (left) or "%Ns" (right).
  void PutPadded(const char* piece, size_t width, bool right) {
    size_t length = strnlen(piece, kPieceLimit);
    size_t pad = length < width ? width - length : 0;
    if (right) Spaces(pad);
    Append(piece, length);
    if (!right) Spaces(pad);
  }
  // "%8" PRIu64: sizes in full, so files of 2 GiB and more never show negative.
  void PutSize(uint64_t size) {
    char digits[20];
    size_t count = 0;
    do {
      digits[sizeof digits - ++count] = static_cast<char>('0' + size % 10);
      size /= 10;
    } while (size > 0);
    Spaces(count < 8 ? 8 - count : 0);
    Append(digits + sizeof digits - count, count);
  }
  void Write() const { ListingWriteText(text_, length_); }

 private:
  static constexpr size_t kPieceLimit = kPathCapacity + 255;
  void Spaces(size_t count) {
    count = count < sizeof text_ - length_ ? count : sizeof text_ - length_;
    std::memset(text_ + length_, ' ', count);
    length_ += count;
  }
  void Append(const char* piece, size_t length) {
    length = length < sizeof text_ - length_ ? length : sizeof text_ - length_;
    std::memcpy(text_ + length_, piece, length);
    length_ += length;
  }
  char text_[3 * (kPathCapacity + 256)];
  size_t length_ = 0;
};

// The columns up to the location, on a new page when the page is full:
// name part, extension, size, date text, time text, attribute letters
// (question marks for a member: archive headers carry no DOS attributes);
// names as a disk stored them, a control byte shown as '?'.
void PutFixedColumns(const FoundEntry& entry, EntryLine* line) {
  char dateText[kDateTextSize], timeText[kTimeTextSize];
  FormatDosDate(dateText, entry.date);
  FormatDosTime(timeText, entry.time);
  MakeRoomForEntryLine();
  char shownName[kNamePartSize], shownExtension[kExtensionSize];
  line->PutPadded(ShowableText(entry.namePart, shownName, sizeof shownName), 8, false);
  line->Put(" ");
  line->PutPadded(ShowableText(entry.extension, shownExtension, sizeof shownExtension), 3, false);
  line->Put(" ");
  line->PutSize(entry.size);
  line->Put("  ");
  line->PutPadded(dateText, 8, true);
  line->Put("  ");
  line->PutPadded(timeText, 6, true);
  line->Put("  ");
  line->Put(entry.attributes);
  line->Put("  ");
}

}  // namespace

void WriteProgramLine(const FoundEntry& entry) {
  EntryLine line;
  PutFixedColumns(entry, &line);
  char shownPath[kPathCapacity];
  line.Put("   ");
  line.Put(ShowableText(entry.directory, shownPath, sizeof shownPath));
  line.Put("\r\n");
  line.Write();
  CountEntryLine();
}

void WriteMemberLine(const FoundEntry& member, const FoundArchive& archive) {
  EntryLine line;
  PutFixedColumns(member, &line);
  char shownPath[kPathCapacity], shownName[kNamePartSize], shownExtension[kExtensionSize];
  line.Put(">  ");
  line.Put(ShowableText(archive.directory, shownPath, sizeof shownPath));
  line.Put(ShowableText(archive.namePart, shownName, sizeof shownName));
  line.Put(".");
  line.Put(ShowableText(archive.extension, shownExtension, sizeof shownExtension));
  line.Put("\r\n");
  line.Write();
  CountEntryLine();
}

void TakeIntoListing(Finding& finding) {
  switch (finding.kind) {
    case FindingKind::kProgramFile:
      WriteProgramLine(finding.entry);
      return;
    case FindingKind::kArchiveMember:
      if (finding.program) WriteMemberLine(finding.entry, *finding.archive);
      return;
    case FindingKind::kVolumeLabel:
      std::snprintf(volumeLabel, sizeof volumeLabel, "%s", finding.label);
      return;
    default:
      return;
  }
}
