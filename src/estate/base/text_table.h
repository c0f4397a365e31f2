// A table of distinct texts, each stored once and known by its number: the
// DOS paths and the two pieces of the host paths. A look-up tries the last
// two texts asked for (rows come directory by directory, a member's archive
// beside its directory), then a bounded cache, then the table itself, and
// adds the text when it is new. Used by the inventory store.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

#include "estate/base/sqlite_db.h"

namespace estate {

class TextTable {
 public:
  // table has an INTEGER PRIMARY KEY and the text columns first and second
  // (second may be nullptr), unique together.
  TextTable(Db& db, const std::string& table, const std::string& first, const char* second,
            size_t cacheEntries);

  long long Id(std::string_view first, std::string_view second = {});

 private:
  struct Recent {
    std::string key;
    long long id = -1;
  };
  long long Lookup(std::string_view first, std::string_view second);

  Db& db_;
  bool pair_;
  Statement find_, add_;
  std::unordered_map<std::string, long long> cache_;
  size_t cacheEntries_;
  Recent recent_[2];
  int next_ = 0;  // the recent slot to replace
  std::string key_;
};

}  // namespace estate
