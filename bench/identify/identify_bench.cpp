// Opens one known-software source and times lookups of the keys that
// bench/identify/make_sources.py wrote: programs (SHA-1, then CRC-32, size
// and name against rows without SHA-1) and archive members (CRC-32, size and
// name), each for keys the source holds and keys it does not. Beside them,
// the digests of one 64 KB program file, the work each lookup follows.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "identify/known_source.h"
#include "support/content_digest.h"

namespace {

struct Key {
  bool hit;
  std::string sha1, crc32, name;
  uint64_t size;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Lookups of every key of one kind; prints their rate and checks that hits
// were found and misses not. Returns the seconds of one lookup, -1 when an
// answer was wrong.
double Time(KnownSource& source, const std::vector<Key>& keys, bool hits, bool members) {
  auto start = std::chrono::steady_clock::now();
  size_t count = 0, wrong = 0;
  KnownAnswer answer;
  for (const Key& key : keys) {
    if (key.hit != hits) continue;
    FileFacts facts{key.name, key.size, key.crc32, "", members ? "" : key.sha1};
    bool found = LookUpKnown(source, facts, &answer) == LookUpResult::kFound;
    wrong += found != hits;
    ++count;
  }
  double seconds = Seconds(start);
  std::printf("  %-8s %-5s %9zu lookups %8.3f s %10.0f /s %6.1f us each%s\n",
              members ? "members" : "programs", hits ? "hits" : "misses", count, seconds,
              count / seconds, seconds / count * 1e6, wrong ? "  WRONG ANSWERS" : "");
  return wrong ? -1 : seconds / count;
}

double TimeDigests() {
  std::string file(64 * 1024, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 2654435761u >> 13);
  ContentDigest digest;
  DigestTexts texts;
  const int files = 2000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < files; ++i) {
    StartDigest(digest);
    FeedDigest(digest, file.data(), file.size());
    FinishDigest(digest, &texts);
  }
  double seconds = Seconds(start);
  std::printf("  digests of a 64 KB file: %6.1f us each\n", seconds / files * 1e6);
  return seconds / files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: identify_bench SOURCE KEYS INDEX-DIRECTORY\n");
    return 2;
  }
  std::vector<Key> keys;
  std::ifstream in(argv[2]);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    Key key;
    fields >> kind >> key.sha1 >> key.crc32 >> key.size >> key.name;
    key.hit = kind == "hit";
    keys.push_back(key);
  }
  OpenOptions options;
  options.indexDirectory = argv[3];
  options.notice = [](const std::string& text) { std::fputs(text.c_str(), stdout); };
  std::string error;
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<KnownSource> source = OpenKnownSource(argv[1], options, &error);
  if (!source) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("  opened %s in %.3f s\n", source->Kind(), Seconds(start));
  double each[4] = {Time(*source, keys, true, false), Time(*source, keys, false, false),
                    Time(*source, keys, true, true), Time(*source, keys, false, true)};
  double digest = TimeDigests();
  std::printf("  a program's lookup against its digests: %.1f%% (hit), %.1f%% (miss)\n",
              100 * each[0] / digest, 100 * each[1] / digest);
  for (double seconds : each)
    if (seconds < 0) return 1;
  return 0;
}
