/*
 * Holds the settings as one record: the constructor fills in the defaults, then lays the stored
 * file over them, so a key that the file lacks keeps its default. Reads come straight from memory,
 * while changes go through setKey, which writes the whole record back unless the caller puts the
 * write off.
 */
#include "core/local_storage.hpp"

#include <cmath>

#include "core/collections.hpp"
#include "core/file_utils.hpp"

namespace vantrel {

namespace {

// Only null gives the fallback; a 0 or false in the config counts as set.
Value configOr(const Value& config, const char* key, Value fallback) {
  const Value& v = field(config, key);
  return v.is_null() ? fallback : v;
}

Value defaults(const Value& config) {
  return {
      {"serverVersion", configOr(config, "serverVersion", 1)},
      {"tutoCategory", true},
      {"hasRated", false},
      {"numberOfAppLaunches", 0},
      {"nbSessionsBeforeRate", configOr(config, "nbSessionsBeforeRate", 3)},
      {"nbRoundsBeforeRate", configOr(config, "nbRoundsBeforeRate", 4)},
      {"tutoFirstTime", true},
      {"egoCount", 0},
      {"firstPlay", true},
      {"scenesSeen", Value::array()},
      {"fb_levelup_checked", true},
      {"fb_levelup_lastcheck", 1},
      {"fb_endmatch_checked", true},
      {"fb_endmatch_lastcheck", 1},
      {"fb_round_checked", true},
      {"fb_round_lastcheck", 1},
      {"bombPrice", 20},
      {"timerPrice", 20},
      {"cheatPrice", 20},
  };
}

}  // namespace

LocalStorage::LocalStorage(const Value& config, const engine::Files& files) : files_(files), data_(defaults(config)) {
  load();
}

// For a key that is set, the reference points into the record, so a later setKey on that key
// changes what it shows.
const Value& LocalStorage::getKey(const std::string& key) const { return field(data_, key); }

void LocalStorage::setKey(const std::string& key, Value value, bool save) {
  data_[key] = std::move(value);
  if (save) this->save();
}

void LocalStorage::add(const std::string& key, double amount, bool save) {
  const Value& current = getKey(key);
  const double base = current.is_number() ? current.get<double>() : 0;
  const double sum = base + amount;
  // Whole sums stay whole numbers in the file.
  if (std::fabs(sum) < 1e15 && sum == std::trunc(sum)) {
    // 0.5 + 0.5 is stored as 1, while 0.5 + 1 stays 1.5; the bound keeps the cast well inside the
    // range of long long.
    setKey(key, static_cast<long long>(sum), save);
  } else {
    setKey(key, sum, save);
  }
}

void LocalStorage::load() {
  const auto stored = loadJSON(files_, kFileName, engine::Folder::Documents);
  // A file that decodes to something other than a record, a list for instance, leaves the defaults
  // as they are.
  if (stored && stored->is_object()) extend(data_, *stored);
}

bool LocalStorage::save() const { return saveJSON(files_, data_, kFileName, engine::Folder::Documents); }

}  // namespace vantrel
