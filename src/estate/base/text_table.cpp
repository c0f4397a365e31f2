/*
 * Gives each text, or pair of texts, a stable number by finding its row or adding one. Ids are
 * remembered in memory, so an object must not be used again after a rollback that removed rows it
 * had added.
 */
#include "estate/base/text_table.h"

namespace estate {

namespace {

std::string FindSql(const std::string& table, const std::string& first, const char* second) {
  std::string sql = "SELECT rowid FROM " + table + " WHERE " + first + " = ?1";
  if (second) sql += std::string(" AND ") + second + " = ?2";
  return sql;
}

std::string AddSql(const std::string& table, const std::string& first, const char* second) {
  if (!second) return "INSERT INTO " + table + " (" + first + ") VALUES (?1)";
  return "INSERT INTO " + table + " (" + first + ", " + second + ") VALUES (?1, ?2)";
}

}  // namespace

TextTable::TextTable(Db& db, const std::string& table, const std::string& first, const char* second,
                     size_t cacheEntries)
    : db_(db),
      pair_(second != nullptr),
      find_(db, FindSql(table, first, second).c_str()),
      add_(db, AddSql(table, first, second).c_str()),
      cacheEntries_(cacheEntries) {}

long long TextTable::Id(std::string_view first, std::string_view second) {
  key_.assign(first);
  // The separator keeps pairs apart that would otherwise join alike, such as "a", "bc" and "ab",
  // "c".
  if (pair_) key_.append(1, '\x1f').append(second);
  for (const Recent& recent : recent_)
    if (recent.id >= 0 && recent.key == key_) return recent.id;
  Recent& slot = recent_[next_];
  // The slots are replaced in turn, and a hit moves nothing: asked for A, B, A, B, the last two
  // are both answered here.
  next_ = 1 - next_;
  slot.key = key_;
  if (auto hit = cache_.find(key_); hit != cache_.end()) return slot.id = hit->second;
  slot.id = Lookup(first, second);
  // A full cache is emptied whole; the rows remain, so a forgotten text is found again by Lookup.
  if (cache_.size() >= cacheEntries_) cache_.clear();
  cache_.emplace(key_, slot.id);
  return slot.id;
}

long long TextTable::Lookup(std::string_view first, std::string_view second) {
  find_.Bind(1, first);
  if (pair_) find_.Bind(2, second);
  if (std::optional<long long> id = find_.OneInteger()) return *id;
  add_.Bind(1, first);
  if (pair_) add_.Bind(2, second);
  add_.Run();
  // Read directly after the insert, since another insert on this connection would change it.
  return sqlite3_last_insert_rowid(db_.handle());
}

}  // namespace estate
