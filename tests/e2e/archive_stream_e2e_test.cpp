// Streamed ZIP archives made by real tools (Info-ZIP zip writing to a pipe
// or with -fd, stored or encrypted members whose headers give the sizes
// beside a descriptor, Python's zipfile writing to a pipe, ZIP64 forms of
// both, and the same cut short inside the central directory), exploded by
// the program through the terminal: every program member, behind the
// streamed ones too, with its real size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

// Writes the named files to standard output as a ZIP that cannot be sought
// back into: every member streamed, its sizes in a descriptor behind it.
// "zip64" forces ZIP64 members; "zip64-end" lowers zipfile's ZIP64 limit so
// that the directory's entries and end records take their ZIP64 forms too.
constexpr char kPythonStream[] = R"(import sys, zipfile
zip64 = sys.argv[1] == "zip64"
if sys.argv[1] == "zip64-end":
    zipfile.ZIP64_LIMIT = 100
with zipfile.ZipFile(sys.stdout.buffer, "w") as archive:
    for name in sys.argv[2:]:
        info = zipfile.ZipInfo.from_file(name)
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(name, "rb") as data, archive.open(info, "w", force_zip64=zip64) as out:
            out.write(data.read())
)";

// Cuts a whole archive 40 bytes into its central directory.
constexpr char kCutInDirectory[] =
    "head -c $(( $(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).start_dir)'"
    " WHOLE.ZIP) + 40 )) WHOLE.ZIP";

class ArchiveStreamE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::WriteArchiveSources(source);
    source.write("stream.py", kPythonStream);
    Shell("touch -d '1990-03-15 01:10:00' SETUP.EXE README.TXT INSTALL.BAT EDIT.COM");
  }
  // Runs a command chain in the source directory; zip, Python and touch all
  // take local times, so the whole chain runs in UTC like the program.
  void Shell(const std::string& command) {
    ASSERT_TRUE(e2e::ShellInUtc(source.path(), command)) << command;
  }
  // Explodes drive C with one archive C:\UTIL\TOOLS.ZIP, made by a command
  // that writes it to standard output; the listing's MemberLines.
  std::vector<std::string> MemberLinesOf(const std::string& command) {
    e2e::TempDir drive;
    e2e::TempDir work;
    drive.mkdir("UTIL");
    Shell("{ " + command + "; } > '" + drive / "UTIL/TOOLS.ZIP" + "'");
    e2e::Launch launch;
    launch.drives = "C=" + drive.path();
    launch.workingDirectory = work.path();
    e2e::Answers answers;
    answers.drive = "C";
    answers.displayMode = "N";
    answers.explode = "Y";
    e2e::AuditResult result = e2e::RunAudit(launch, answers);
    EXPECT_TRUE(result.reachedEnd) << command;
    EXPECT_EQ(result.exitStatus, 0) << command;
    std::vector<std::string> lines;
    for (const std::string& line : e2e::ListingLines(result.listing))
      if (line.find("  ????  >  ") != std::string::npos) lines.push_back(line);
    return lines;
  }

  e2e::TempDir source;
};

const std::vector<std::string> kAllPrograms = {
    "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
    "INSTALL  BAT       11  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
    "EDIT     COM    17433  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
};

TEST_F(ArchiveStreamE2e, EveryProgramMemberOfAStreamedArchiveIsListed) {
  const char* kFiles = " SETUP.EXE README.TXT INSTALL.BAT EDIT.COM";
  struct Case {
    const char* what;
    std::string whole;  // writes the archive to standard output
  };
  const Case cases[] = {
      {"zip to a pipe", std::string("zip -q -") + kFiles + " | cat"},
      {"zip -fd", std::string("zip -q -fd WHOLE.ZIP") + kFiles + " && cat WHOLE.ZIP"},
      {"zip ZIP64 to a pipe", std::string("zip -q -fz -") + kFiles + " | cat"},
      {"zip stored to a pipe", std::string("zip -q -0 -") + kFiles + " | cat"},
      {"zip encrypted", std::string("zip -q -P secret WHOLE.ZIP") + kFiles + " && cat WHOLE.ZIP"},
      {"zip encrypted to a pipe", std::string("zip -q -P secret -") + kFiles + " | cat"},
      {"Python to a pipe", std::string("python3 stream.py zip32") + kFiles + " | cat"},
      {"Python ZIP64 to a pipe", std::string("python3 stream.py zip64") + kFiles + " | cat"},
      {"Python with ZIP64 end records",
       std::string("python3 stream.py zip64-end") + kFiles + " | cat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemberLinesOf(c.whole), kAllPrograms) << c.what;
    // The same archive cut short: no end record, the descriptors tell.
    Shell("rm -f WHOLE.ZIP && { " + c.whole + "; } > WHOLE.ZIP.NEW && mv WHOLE.ZIP.NEW WHOLE.ZIP");
    EXPECT_EQ(MemberLinesOf(kCutInDirectory), kAllPrograms) << c.what << ", cut short";
    Shell("rm -f WHOLE.ZIP");
  }
}

}  // namespace
