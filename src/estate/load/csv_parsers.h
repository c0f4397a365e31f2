// Reads the audits' CSV files on threads of their own, a few files at a time,
// into batches of checked rows that the loader takes in the files' order:
// parsing and checking ten million rows then runs beside the database's
// work instead of before it. Each file's batches wait in a queue of a few,
// so the memory held stays bounded whatever the files' sizes. A file's first
// batch tells its columns, its machine and stamp where the file has no
// column for them, and its notes; its last batch ends it, with the problem
// and its line when the file is malformed or cannot be read.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "estate/load/inventory_row.h"

namespace estate {

struct RowBatch {
  bool first = false, last = false;
  // With the first batch: what the header and the file name tell.
  bool mapped = false;  // the header was read
  ColumnMap map;
  std::string machine, stamp;  // for a file without those columns
  std::vector<std::string> notes;
  // With the last: what went wrong, if anything (line 0: the whole file).
  std::string error;
  long errorLine = 0;

  // The rows: each field's place in text, and the size read.
  using Places = std::array<std::pair<uint32_t, uint32_t>, kColumnCount>;
  std::string text;
  std::vector<Places> places;
  std::vector<long long> sizes;
  // Each row's program key (ProgramKey) in keys, and its hash.
  std::string keys;
  std::vector<std::pair<uint32_t, uint32_t>> keyPlaces;
  std::vector<uint64_t> keyHashes;
  size_t rows() const { return places.size(); }
  std::string_view KeyAt(size_t i) const {
    return std::string_view(keys).substr(keyPlaces[i].first, keyPlaces[i].second);
  }
  // Row i, its views into text.
  void RowAt(size_t i, InventoryRow& row) const;
};

class CsvParsers {
 public:
  // Starts reading the files; threads is how many are read at once.
  CsvParsers(std::vector<std::string> files, unsigned threads);
  // Stops the readers, wherever they are.
  ~CsvParsers();
  CsvParsers(const CsvParsers&) = delete;
  CsvParsers& operator=(const CsvParsers&) = delete;

  // The next batch of file number index, waiting for it; files are taken
  // in order, each until its last batch.
  std::unique_ptr<RowBatch> Next(size_t index);

 private:
  struct Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<RowBatch>> batches;
  };
  void Work();
  void ParseFile(size_t index);
  // False when the run is being stopped.
  bool Hand(size_t index, std::unique_ptr<RowBatch> batch);

  std::vector<std::string> files_;
  std::vector<std::unique_ptr<Queue>> queues_;
  std::mutex claim_;
  size_t nextFile_ = 0;
  bool stopping_ = false;  // under claim_
  std::vector<std::thread> threads_;
};

// The machine a file without a machine column stands for: its name without
// the directory and a final ".csv" (in any case).
std::string MachineOfFileName(const std::string& path);

}  // namespace estate
