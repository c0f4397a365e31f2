/*
 * Runs reader threads that claim files by number and turn them into batches, which a consumer
 * collects through Next. A thread parses its file from header to end, and Hand makes it wait while
 * that file's queue is full. A failure travels in a batch marked last, together with or behind the
 * rows read before it. claim_ guards the next file number and the stop flag, a queue's lock its
 * batches; where both are held, the queue's is taken first. The destructor raises the stop flag,
 * wakes waiting threads and joins them.
 */
#include "estate/load/csv_parsers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "estate/base/audit_time.h"
#include "estate/base/csv_reader.h"
#include "estate/load/program_cache.h"

namespace estate {

namespace {

constexpr size_t kRowsPerBatch = 2048;
constexpr size_t kBatchesQueued = 4;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The machine and stamp of a file that lacks their columns, with notes.
void FallbackIdentity(const std::string& path, RowBatch& batch) {
  if (!batch.map.has(kMachine)) {
    batch.machine = MachineOfFileName(path);
    batch.notes.push_back("no machine column: the machine is taken from the file name, " +
                          batch.machine);
  }
  if (!batch.map.has(kAuditedAt)) {
    batch.stamp = FileTimeStamp(path).value_or("1970-01-01T00:00:00Z");
    batch.notes.push_back("no audited_at column: the audit is dated by the file's time, " +
                          batch.stamp);
  }
}

void Append(RowBatch& batch, const InventoryRow& row) {
  RowBatch::Places places;
  for (int c = 0; c < kColumnCount; ++c) {
    // Places are offsets, not views, because text may move as it grows. Fields FOO and EXE at the
    // start of a batch become 0,3 and 3,3.
    places[c] = {static_cast<uint32_t>(batch.text.size()),
                 static_cast<uint32_t>(row.text[c].size())};
    batch.text.append(row.text[c]);
  }
  batch.places.push_back(places);
  batch.sizes.push_back(row.size);
  size_t keyAt = batch.keys.size();
  ProgramKey(row, batch.keys);
  std::string_view key = std::string_view(batch.keys).substr(keyAt);
  batch.keyPlaces.emplace_back(static_cast<uint32_t>(keyAt), static_cast<uint32_t>(key.size()));
  batch.keyHashes.push_back(KeyHash(key));
}

void Fail(RowBatch& batch, long line, std::string error) {
  batch.last = true;
  batch.errorLine = line;
  batch.error = std::move(error);
}

}  // namespace

void RowBatch::RowAt(size_t i, InventoryRow& row) const {
  for (int c = 0; c < kColumnCount; ++c)
    row.text[c] = std::string_view(text).substr(places[i][c].first, places[i][c].second);
  row.size = sizes[i];
}

std::string MachineOfFileName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  std::string tail;
  for (size_t i = name.size() >= 4 ? name.size() - 4 : 0; i < name.size(); ++i)
    tail += lower(name[i]);
  if (name.size() > 4 && tail == ".csv") name.resize(name.size() - 4);
  return name;
}

CsvParsers::CsvParsers(std::vector<std::string> files, unsigned threads)
    : files_(std::move(files)) {
  // All queues exist before the first thread starts, since the threads index queues_ without a
  // lock.
  for (size_t i = 0; i < files_.size(); ++i) queues_.push_back(std::make_unique<Queue>());
  if (threads < 1) threads = 1;
  for (unsigned t = 0; t < threads && t < files_.size(); ++t)
    threads_.emplace_back([this] { Work(); });
}

CsvParsers::~CsvParsers() {
  {
    std::lock_guard<std::mutex> hold(claim_);
    stopping_ = true;
  }
  // claim_ is released by now, as Hand takes the queue's lock first and the opposite order could
  // deadlock. Taking the queue's lock to notify ensures that a thread between its check and its
  // sleep is not missed.
  for (auto& queue : queues_) {
    std::lock_guard<std::mutex> hold(queue->lock);
    queue->changed.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

void CsvParsers::Work() {
  for (;;) {
    size_t index;
    {
      std::lock_guard<std::mutex> hold(claim_);
      if (stopping_ || nextFile_ == files_.size()) return;
      index = nextFile_++;
    }
    ParseFile(index);
  }
}

bool CsvParsers::Hand(size_t index, std::unique_ptr<RowBatch> batch) {
  Queue& queue = *queues_[index];
  std::unique_lock<std::mutex> hold(queue.lock);
  queue.changed.wait(hold, [&] {
    std::lock_guard<std::mutex> claim(claim_);
    return stopping_ || queue.batches.size() < kBatchesQueued;
  });
  // The wait's check released claim_ again, so stopping_ is read afresh before the batch goes in.
  std::lock_guard<std::mutex> claim(claim_);
  if (stopping_) return false;
  queue.batches.push_back(std::move(batch));
  queue.changed.notify_all();
  return true;
}

std::unique_ptr<RowBatch> CsvParsers::Next(size_t index) {
  Queue& queue = *queues_[index];
  std::unique_lock<std::mutex> hold(queue.lock);
  // Would wait forever after a file's last batch. Files must also be drained in order: with all
  // threads blocked on full queues, a file not yet claimed would get no batch.
  queue.changed.wait(hold, [&] { return !queue.batches.empty(); });
  std::unique_ptr<RowBatch> batch = std::move(queue.batches.front());
  queue.batches.pop_front();
  queue.changed.notify_all();
  return batch;
}

void CsvParsers::ParseFile(size_t index) {
  const std::string& path = files_[index];
  auto batch = std::make_unique<RowBatch>();
  batch->first = true;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    Fail(*batch, 0, std::string("cannot be opened: ") + std::strerror(errno));
    Hand(index, std::move(batch));
    return;
  }
  CsvReader reader(file.get());
  CsvRecord record;
  InventoryRowReader rows;
  std::string error;
  if (!reader.Next(record)) {
    Fail(*batch, reader.errorLine(), reader.failed() ? reader.error() : "");
    if (!reader.failed()) batch->error = "is empty: it has no header row";
    Hand(index, std::move(batch));
    return;
  }
  if (!rows.MapHeader(record, error)) {
    Fail(*batch, record.line, error);
    Hand(index, std::move(batch));
    return;
  }
  batch->map = rows.map();
  batch->mapped = true;
  FallbackIdentity(path, *batch);
  InventoryRow row;
  for (;;) {
    // The last batch may be short or empty: 5000 rows come as 2048, 2048 and 904, while exactly
    // 2048 come as a full batch and an empty one marked last.
    if (!reader.Next(record)) {
      if (reader.failed())
        Fail(*batch, reader.errorLine(), reader.error());
      else
        batch->last = true;
    } else if (!rows.Read(record, row, error)) {
      Fail(*batch, record.line, error);
    } else {
      Append(*batch, row);
    }
    if (batch->last || batch->rows() == kRowsPerBatch) {
      // Read before the move, which leaves batch null.
      bool last = batch->last;
      if (!Hand(index, std::move(batch)) || last) return;
      batch = std::make_unique<RowBatch>();
    }
  }
}

}  // namespace estate
