#include "engine/plugins/local_analytics.hpp"

#include <fstream>
#include <random>

namespace engine {

namespace {

// What each kind may carry; anything else a caller adds stays out of the file.
const std::vector<std::string>& fieldsOf(const std::string& kind) {
  static const std::vector<std::string> design = {"event_id"};
  static const std::vector<std::string> error = {"message", "severity", "area"};
  static const std::vector<std::string> none;
  if (kind == "design") return design;
  if (kind == "error") return error;
  return none;
}

std::string freshId() {
  std::random_device device;
  std::mt19937_64 random(device());
  static const char* const kHex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) id += kHex[random() % 16];
  return id;
}

}  // namespace

bool LocalAnalytics::init(const AnalyticsKeys& keys, const AnalyticsOptions&) {
  buildName_ = keys.buildName;
  started_ = true;
  return true;
}

void LocalAnalytics::newEvent(const std::string& kind, const Json& fields) {
  const auto& known = fieldsOf(kind);
  if (!started_ || known.empty()) return;
  Json line = {{"kind", kind}, {"build", buildName_}};
  for (const std::string& name : known) {
    if (fields.is_object() && fields.contains(name)) line[name] = fields[name];
  }
  const auto path = files_.pathFor(kEventsFile, Folder::Documents);
  if (!path) return;
  // Appended a line at a time: a torn last line is all a crash can cost.
  std::ofstream out(*path, std::ios::app | std::ios::binary);
  out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

std::optional<std::string> LocalAnalytics::userId() {
  if (const auto kept = files_.read(kUserIdFile, Folder::Documents); kept && !kept->empty()) return *kept;
  std::string id = freshId();
  if (!files_.write(kUserIdFile, id, Folder::Documents)) return std::nullopt;
  return id;
}

}  // namespace engine
