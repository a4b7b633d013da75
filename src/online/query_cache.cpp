/*
 * Keeps a list of queries in memory and copies it to and from a JSON file. The constructor has to
 * settle path_ before it calls load; add changes only the memory, and save writes the whole list.
 */
#include "online/query_cache.hpp"

#include "core/file_utils.hpp"

namespace vantrel {

QueryCache::QueryCache(const engine::Files& files, const Value& config, BackendHooks& backend, engine::Loop& loop)
    : files_(files), backend_(backend), loop_(loop) {
  const Value& path = field(field(config, "player"), "queryCachePath");
  path_ = path.is_string() ? path.get<std::string>() : "query_cache.json";
  load();
}

std::shared_ptr<Query> QueryCache::add(const Value& record) {
  queries.push_back(std::make_shared<Query>(record, backend_, loop_));
  return queries.back();
}

// Appends without clearing, so a second call would add the file's records again.
void QueryCache::load() {
  const auto list = loadJSON(files_, path_, engine::Folder::Documents);
  if (!list || !list->is_array()) return;
  for (const auto& record : *list) {
    if (record.is_object()) add(record);
  }
}

bool QueryCache::save() const { return files_.write(path_, exportText(), engine::Folder::Documents); }

std::string QueryCache::exportText() const {
  Value list = Value::array();
  for (const auto& query : queries) {
    // Failed and still running queries are written too; only FINISHED drops one from the file.
    if (query->state != Status::FINISHED) list.push_back(query->toRecord());
  }
  return list.dump();
}

}  // namespace vantrel
