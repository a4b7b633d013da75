#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/io/files.hpp"
#include "online/query.hpp"

namespace vantrel {

// The queries not done yet, kept in a documents file (config player.queryCachePath)
// so that they survive a restart. The file is a bare JSON list of {type, data,
// state}, written and read in that one form.
class QueryCache {
 public:
  // Loads the file at once.
  QueryCache(const engine::Files& files, const Value& config, BackendHooks& backend, engine::Loop& loop);

  // Appends one query per record of the file; a missing or broken file adds none.
  void load();
  // Replaces the file with export().
  bool save() const;
  // The JSON text of every query that is not FINISHED.
  std::string exportText() const;

  std::shared_ptr<Query> add(const Value& record);

  std::vector<std::shared_ptr<Query>> queries;

 private:
  const engine::Files& files_;
  std::string path_;
  BackendHooks& backend_;
  engine::Loop& loop_;
};

}  // namespace vantrel
