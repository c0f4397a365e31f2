// The CSV reader on the shapes RFC 4180 allows and on the faults it must name
// with their line.
#include "estate/base/csv_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs CSV text held in memory through estate::CsvReader and compares what comes out with tables
// of expected results. ReadAll drains the reader into a Read, which keeps the records, the line
// each one starts on, and the error with its line. The tests cover well-formed input, faults that
// end the reading, and records of great length.
struct Read {
  std::vector<std::vector<std::string>> records;
  std::vector<long> lines;
  std::string error;
  long errorLine = 0;
};

Read ReadAll(const std::string& bytes) {
  std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (bytes.empty()) file = std::tmpfile();
  estate::CsvReader reader(file);
  estate::CsvRecord record;
  Read read;
  while (reader.Next(record)) {
    // The fields are copied out because the same record object is passed to every call of Next.
    read.records.emplace_back(record.fields.begin(), record.fields.end());
    read.lines.push_back(record.line);
  }
  // Next returning false ends the loop both at the end of the input and at a fault; only the error
  // text tells the two apart, an empty one meaning a clean end.
  read.error = reader.error();
  read.errorLine = reader.errorLine();
  std::fclose(file);
  return read;
}

using Records = std::vector<std::vector<std::string>>;

struct GoodCase {
  const char* what;
  std::string bytes;
  Records records;
  std::vector<long> lines;
};

TEST(CsvReader, ReadsEveryShapeOfFieldWithTheLineEachRecordStartsOn) {
  const GoodCase cases[] = {
      {"CR LF rows", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"LF rows, the last without one", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"empty fields", ",,\r\n", {{"", "", ""}}, {1}},
      {"a quoted comma", "\"x,y\",z\r\n", {{"x,y", "z"}}, {1}},
      {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\r\n", {{"say \"hi\"", ""}}, {1}},
      {"a quoted CR LF spans lines",
       "\"C:\\NEW\r\nLINE\\\",b\r\nnext,row\r\n",
       {{"C:\\NEW\r\nLINE\\", "b"}, {"next", "row"}},
       {1, 3}},
      {"UTF-8 text", "M\xC3\x9CNCHEN,\xE2\x82\xAC\r\n", {{"M\xC3\x9CNCHEN", "\xE2\x82\xAC"}}, {1}},
      {"a formula guard is kept as text", "'=CMD,x\r\n", {{"'=CMD", "x"}}, {1}},
      {"blank lines are skipped", "a\r\n\r\n\nb\r\n", {{"a"}, {"b"}}, {1, 4}},
      {"an empty file", "", {}, {}},
  };
  for (const GoodCase& c : cases) {
    Read read = ReadAll(c.bytes);
    EXPECT_EQ(read.error, "") << c.what;
    EXPECT_EQ(read.records, c.records) << c.what;
    EXPECT_EQ(read.lines, c.lines) << c.what;
  }
}

struct BadCase {
  const char* what;
  std::string bytes;
  std::string error;
  long line;
  // Records handed out before the fault; the faulty one is not among them.
  size_t recordsBefore;
};

TEST(CsvReader, NamesTheFaultAndTheLineWhereTheFileGoesWrong) {
  // The line is that of the fault, not of its record's start: a bad byte in the second line of the
  // first record gives 2. A quote left open is reported where it opens, not at the end of the
  // file.
  const BadCase cases[] = {
      {"a quote never closed", "a,b\r\nc,\"d\r\ne\r\n", "a quoted field is not closed", 2, 1},
      {"text after a closing quote", "a\r\n\"x\"y,z\r\n", "text after a closing quote", 2, 1},
      {"a quote inside a plain field", "a\r\nb\r\nx\"y\r\n", "a quote inside an unquoted field", 3,
       2},
      {"a stray byte", "ok\r\nfine\r\nbad\xFF\r\n", "bytes that are not UTF-8", 3, 2},
      {"an overlong form", "\xC0\xAF\r\n", "bytes that are not UTF-8", 1, 0},
      {"a surrogate", "\xED\xA0\x80\r\n", "bytes that are not UTF-8", 1, 0},
      {"a cut sequence at the end", "a\r\n\xE2\x82", "bytes that are not UTF-8", 2, 1},
      {"a bad byte in a quoted line of a record", "\"a\r\nb\xFE\",c\r\n",
       "bytes that are not UTF-8", 2, 0},
      {"text after a quote on the record's second line", "\"a\r\nb\"c\r\n",
       "text after a closing quote", 2, 0},
  };
  for (const BadCase& c : cases) {
    Read read = ReadAll(c.bytes);
    EXPECT_EQ(read.error, c.error) << c.what;
    EXPECT_EQ(read.errorLine, c.line) << c.what;
    EXPECT_EQ(read.records.size(), c.recordsBefore) << c.what;
  }
}

TEST(CsvReader, ReadsRecordsAcrossItsBufferAndRefusesOneLongerThanItsLimit) {
  // Records of 100 KB cross the reader's buffer many times over.
  std::string field(100000, 'x');
  std::string bytes;
  for (int i = 0; i < 50; ++i)
    bytes += "\"" + field + "\r\n" + field + "\"," + std::to_string(i) + "\r\n";
  Read read = ReadAll(bytes);
  ASSERT_EQ(read.error, "");
  // Must stop the test on a mismatch, since index 49 is read below.
  ASSERT_EQ(read.records.size(), 50u);
  EXPECT_EQ(read.records[49], (std::vector<std::string>{field + "\r\n" + field, "49"}));
  EXPECT_EQ(read.lines[49], 99);

  std::string huge = "ok\r\n" + std::string(estate::kMaxRecordBytes + 10, 'y') + "\r\n";
  read = ReadAll(huge);
  EXPECT_EQ(read.error, "a record longer than 1048576 bytes");
  EXPECT_EQ(read.errorLine, 2);
  EXPECT_EQ(read.records.size(), 1u);
}

}  // namespace
