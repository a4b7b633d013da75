#pragma once

#include <string>

#include "core/value.hpp"

namespace engine {
class Files;
}

namespace vantrel {

// The small settings that survive a restart, kept whole in memory and written whole
// to "local_storage.json" in the documents folder.
class LocalStorage {
 public:
  static constexpr const char* kFileName = "local_storage.json";

  // Defaults from config (taken now, so after the "build.json" merge), then the file.
  LocalStorage(const Value& config, const engine::Files& files);

  // The current value; null for a key never set and without default.
  const Value& getKey(const std::string& key) const;
  // Stores the value, then writes the file unless save is false (batch writers save once).
  void setKey(const std::string& key, Value value, bool save = true);
  // Adds amount to the key's number (0 when it holds none) through setKey.
  void add(const std::string& key, double amount, bool save = true);
  // Merges the file over the defaults when it exists, has 5 bytes and decodes.
  void load();
  // Replaces the file with the whole record; a failed write keeps the values in memory.
  bool save() const;

  const Value& data() const { return data_; }

 private:
  const engine::Files& files_;
  Value data_;
};

}  // namespace vantrel
