/*
 * Brings the stored playlists and songs in line with the catalogue, then has the media files made.
 * Both classes are first read into maps by key; each wanted record then goes through `upsert`,
 * which keeps store and map in step, and one commit ends the write transaction. The rows are
 * committed before the media work starts, so they stay when that fails. Rows that the catalogue no
 * longer names are left in place.
 */
#include "game/catalogue_seed.hpp"

#include <map>

#include "game/game_records.hpp"
#include "util/clock.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend::game {

namespace {

// Every field of `wanted` already holds its value in `row`.
bool holds(const Value& row, const Value& wanted) {
  // Extra fields of the row, such as objectId and the dates, are not compared and so never force a
  // write.
  for (const auto& item : wanted.items())
    if (!row.contains(item.key()) || row[item.key()] != item.value()) return false;
  return true;
}

// Inserts or updates the row keyed by `keyField`; true when it wrote.
bool upsert(StoreTransaction& tx, const std::string& className, std::map<std::string, Value>& existing,
            const std::string& key, const Value& wanted, const std::string& nowIso) {
  const auto it = existing.find(key);
  if (it != existing.end()) {
    if (holds(it->second, wanted)) return false;
    Value row = it->second;
    row.update(wanted);
    row["updatedAt"] = nowIso;
    tx.replaceObject(className, row);
    it->second = row;
    return true;
  }
  Value row = wanted;
  row["objectId"] = newObjectId();
  row["createdAt"] = nowIso;
  row["updatedAt"] = nowIso;
  tx.insertObject(className, row);
  // The caller reads a new playlist's objectId back from this map, and a key met twice must update
  // the row rather than insert another.
  existing[key] = row;
  return true;
}

std::map<std::string, Value> rowsBy(StoreTransaction& tx, const std::string& className, const char* keyField) {
  std::map<std::string, Value> rows;
  Query all;
  all.limit = 1000;
  // A short page ends the loop: 2300 rows take three reads, at skips 0, 1000 and 2000, while
  // exactly 1000 rows take a second, empty read.
  for (int skip = 0;; skip += all.limit) {
    all.skip = skip;
    std::vector<Value> page = tx.findObjects(className, all);
    for (Value& row : page) {
      const std::string key = row.value(keyField, "");
      // Rows with an empty key are ignored; when several share a key, the last one read wins.
      if (!key.empty()) rows[key] = std::move(row);
    }
    if (static_cast<int>(page.size()) < all.limit) break;
  }
  return rows;
}

}  // namespace

std::string filesAddress(const std::string& host, int port, const std::string& mountPrefix) {
  return "http://" + host + ":" + std::to_string(port) + mountPrefix + "/";
}

SeedReport seedCatalogueRows(Store& store, const Catalogue& catalogue, const std::string& filesUrl) {
  SeedReport report;
  const std::string nowIso = formatIsoTime(RealClock().nowMs());
  auto tx = store.begin(TxMode::Write);
  std::map<std::string, Value> playlists = rowsBy(*tx, "Playlist", "label");
  std::map<std::string, Value> music = rowsBy(*tx, "Music", "songId");
  for (const Category& category : catalogue.categories()) {
    Value wanted = Catalogue::playlistRecord(category);
    // No separator is added here, so `filesUrl` has to end in a slash, as `filesAddress` makes it.
    wanted["preview"] = filesUrl + wanted["preview"].get<std::string>();
    if (upsert(*tx, "Playlist", playlists, category.label, wanted, nowIso)) ++report.playlistsWritten;
    // The playlist goes in before its songs because each of them points to its objectId.
    const std::string playlistId = playlists[category.label]["objectId"];
    for (const Song& song : category.songs) {
      Value record = Catalogue::musicRecord(category, song);
      record["cover"] = filesUrl + record["cover"].get<std::string>();
      record["url"] = filesUrl + record["url"].get<std::string>();
      record["songId"] = song.id;
      record["spotifyId"] = "";
      record["playlist"] = pointerValue("Playlist", playlistId);
      if (upsert(*tx, "Music", music, song.id, record, nowIso)) ++report.musicWritten;
    }
  }
  tx->commit();
  return report;
}

SeedReport seedCatalogue(Store& store, const Catalogue& catalogue, const std::filesystem::path& filesDir,
                         const std::string& filesUrl, const MediaTools& tools) {
  SeedReport report = seedCatalogueRows(store, catalogue, filesUrl);
  report.media = synthesiseCatalogue(catalogue, filesDir, tools);
  if (!report.media.ok) {
    report.ok = false;
    report.error = report.media.error;
  }
  return report;
}

}  // namespace backend::game
