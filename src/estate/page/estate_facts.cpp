/*
 * Reads the report's figures from the inventory with SQL. SelectReportAudits has to run first on
 * the same connection, because Summarise, Machines and WidespreadItems join the temporary tables
 * it makes; FilesOf does not use them. Those tables are a snapshot, so audits loaded later are not
 * in them until it runs again. WidespreadItems picks its items first and then has NameHolders
 * complete the same records with holders, makers and versions.
 */
#include "estate/page/estate_facts.h"

#include <unordered_map>

#include "estate/base/batch_insert.h"

namespace estate {

void SelectReportAudits(Db& db) {
  // Dropping first lets this run again on one connection, and the temp. prefix keeps the drops
  // away from the database's own tables.
  db.Exec(
      "DROP TABLE IF EXISTS temp.report_audits; DROP TABLE IF EXISTS temp.item_counts;"
      "CREATE TEMP TABLE report_audits (audit INTEGER PRIMARY KEY);"
      "INSERT INTO report_audits SELECT audit FROM latest_audits;"
      "CREATE TEMP TABLE item_counts (item INTEGER PRIMARY KEY, machines INTEGER, copies "
      "INTEGER);");
  // Tallied here in one pass over the holdings: a GROUP BY of millions of
  // holdings would sort them all for a few hundred thousand items.
  std::unordered_map<long long, std::pair<long long, long long>> counts;
  Statement scan(db,
                 "SELECT h.item, h.copies FROM report_audits r JOIN holdings h "
                 "ON h.audit = r.audit");
  while (scan.Step()) {
    // A new item starts at zero for both numbers. The holdings have one row per audit and item,
    // and each machine has one audit here, so each row means one more machine. Rows with 3 copies
    // and 1 copy give 2 machines and 4 copies.
    auto& [machines, copies] = counts[scan.Integer(0)];
    ++machines;
    copies += scan.Integer(1);
  }
  BatchInsert insert(db, "INSERT INTO item_counts (item, machines, copies)", 3);
  for (const auto& [item, count] : counts)
    insert.Value(item).Value(count.first).Value(count.second).EndRow();
  // The other queries read item_counts afterwards, so no row may be left waiting in the batch.
  insert.Flush();
}

EstateSummary Summarise(Db& db) {
  EstateSummary summary;
  // An aggregate without GROUP BY gives one row even when there are no audits; its sums are then
  // NULL, which coalesce turns into 0.
  Statement latest(db,
                   "SELECT count(*), coalesce(sum(a.disks), 0), coalesce(sum(a.files), 0), "
                   "min(a.audited_utc), max(a.audited_utc) FROM audits a JOIN report_audits r "
                   "ON r.audit = a.audit");
  if (latest.Step()) {
    summary.machines = latest.Integer(0);
    summary.disks = latest.Integer(1);
    summary.files = latest.Integer(2);
    latest.Run();
  }
  // The stamps as written, of the earliest and the latest instant.
  Statement ends(db,
                 "SELECT (SELECT a.audited_at FROM audits a JOIN report_audits r USING (audit) "
                 "ORDER BY a.audited_utc LIMIT 1), (SELECT a.audited_at FROM audits a JOIN "
                 "report_audits r USING (audit) ORDER BY a.audited_utc DESC LIMIT 1)");
  // The subqueries sort by audited_utc but return audited_at, since stamps written in different
  // time zones do not sort by instant as text.
  if (ends.Step()) {
    summary.firstAudit = ends.Text(0);
    summary.lastAudit = ends.Text(1);
    ends.Run();
  }
  summary.audits = Statement(db, "SELECT count(*) FROM audits").OneInteger().value_or(0);
  // item_counts has one row per item, however many machines hold it, so its row count is the
  // number of distinct items.
  summary.distinctPrograms =
      Statement(db, "SELECT count(*) FROM item_counts").OneInteger().value_or(0);
  return summary;
}

std::vector<MachineFacts> Machines(Db& db, const std::string& staleBefore) {
  // The audits are counted over all those of the machine, not just the one reported. For stale,
  // the first ten characters of the stamp are compared as text, which for YYYY-MM-DD is date
  // order. An audit of the very day given is not stale, and an empty staleBefore marks none.
  Statement query(db,
                  "SELECT a.audit, a.machine, a.audited_at, a.disks, a.files, "
                  "(SELECT count(*) FROM audits b WHERE b.machine = a.machine), "
                  "a.programs, "
                  "?1 <> '' AND substr(a.audited_at, 1, 10) < ?1 "
                  "FROM audits a JOIN report_audits r ON r.audit = a.audit ORDER BY a.machine");
  query.Bind(1, staleBefore);
  std::vector<MachineFacts> machines;
  while (query.Step()) {
    MachineFacts m;
    m.audit = query.Integer(0);
    m.machine = query.Text(1);
    m.auditedAt = query.Text(2);
    m.disks = query.Integer(3);
    m.files = query.Integer(4);
    m.audits = query.Integer(5);
    m.programs = query.Integer(6);
    m.stale = query.Integer(7) != 0;
    machines.push_back(std::move(m));
  }
  return machines;
}

// A product's name wins over any file name. Without an extension there is no dot: README stays
// README, while EDIT and COM give EDIT.COM.
std::string ItemFacts::Label() const {
  if (!product.empty()) return product;
  return extension.empty() ? name : name + "." + extension;
}

namespace {

// The first holders by name of each item: one pass over the holdings for
// all the items together.
void NameHolders(Db& db, std::vector<ItemFacts>& items, long long holderLimit) {
  db.Exec(
      "DROP TABLE IF EXISTS temp.shown_items;"
      "CREATE TEMP TABLE shown_items (item INTEGER PRIMARY KEY, place INTEGER)");
  Statement add(db, "INSERT INTO shown_items VALUES (?1, ?2)");
  // place is the item's index in the vector, so that a result row leads straight back to its
  // record.
  for (size_t i = 0; i < items.size(); ++i)
    add.Bind(1, items[i].item).Bind(2, static_cast<long long>(i)).Run();
  // row_number counts each item's machines from 1 in name order, and the outer WHERE keeps the
  // first holderLimit. With a limit of 2, holders A, B and C get 1, 2 and 3, and A and B are kept.
  Statement holders(db,
                    "SELECT place, machine FROM (SELECT s.place, a.machine, row_number() OVER "
                    "(PARTITION BY s.place ORDER BY a.machine) AS n FROM report_audits r "
                    "JOIN holdings h ON h.audit = r.audit JOIN shown_items s ON s.item = h.item "
                    "JOIN audits a ON a.audit = r.audit) WHERE n <= ?1");
  holders.Bind(1, holderLimit);
  while (holders.Step()) items[holders.Integer(0)].holders.push_back(holders.Text(1));
  // One product can cover many programs, so its distinct makers and versions are each joined into
  // one text with commas. group_concat passes over NULLs.
  Statement known(db,
                  "SELECT group_concat(DISTINCT maker), group_concat(DISTINCT version) FROM "
                  "(SELECT maker, version FROM programs WHERE item = ?1 ORDER BY maker, version)");
  for (ItemFacts& item : items) {
    // machines comes from item_counts and counts all holders: with 12 machines and 5 named, 7 are
    // left.
    item.otherHolders = item.machines - static_cast<long long>(item.holders.size());
    // A file of no known product keeps maker and versions empty.
    if (item.product.empty()) continue;
    if (known.Bind(1, item.item).Step()) {
      item.maker = known.Text(0);
      item.versions = known.Text(1);
      known.Run();
    }
  }
}

}  // namespace

std::vector<ItemFacts> WidespreadItems(Db& db, long long limit, long long holderLimit) {
  // A product's item has NULL for name, extension, size and date, so coalesce supplies "" and the
  // -1 that marks a product. Ties on machines and copies fall through to the names and at last to
  // the item number, which is unique, so the same data gives the same list and the same cut at the
  // limit.
  Statement query(db,
                  "SELECT i.item, coalesce(i.product, ''), coalesce(i.name, ''), "
                  "coalesce(i.extension, ''), coalesce(i.date, ''), coalesce(i.size, -1), "
                  "c.machines, c.copies FROM item_counts c JOIN items i ON i.item = c.item "
                  "ORDER BY c.machines DESC, c.copies DESC, coalesce(i.product, i.name), "
                  "i.extension, i.size, i.date, i.item LIMIT ?1");
  query.Bind(1, limit);
  std::vector<ItemFacts> items;
  while (query.Step()) {
    ItemFacts item;
    item.item = query.Integer(0);
    item.product = query.Text(1);
    item.name = query.Text(2);
    item.extension = query.Text(3);
    item.date = query.Text(4);
    item.size = query.Integer(5);
    item.machines = query.Integer(6);
    item.copies = query.Integer(7);
    items.push_back(std::move(item));
  }
  // Runs once the list is complete, as it works by position in it and needs each item's machines.
  NameHolders(db, items, holderLimit);
  return items;
}

std::vector<FileFacts> FilesOf(Db& db, long long audit, long long limit) {
  // Sorting by seq before the limit applies means that a cut list keeps the start of the listing.
  // SQLite takes a negative limit as none.
  Statement query(db,
                  "SELECT directory, name, extension, size, date, time, attributes, archive, "
                  "coalesce(product, ''), coalesce(version, '') FROM inventory "
                  "WHERE audit = ?1 ORDER BY seq LIMIT ?2");
  query.Bind(1, audit).Bind(2, limit);
  std::vector<FileFacts> files;
  while (query.Step()) {
    FileFacts f;
    f.directory = query.Text(0);
    f.name = query.Text(1);
    f.extension = query.Text(2);
    f.size = query.Integer(3);
    f.date = query.Text(4);
    f.time = query.Text(5);
    f.attributes = query.Text(6);
    f.archive = query.Text(7);
    f.product = query.Text(8);
    f.version = query.Text(9);
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace estate
