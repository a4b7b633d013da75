#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/promise.hpp"
#include "core/value.hpp"
#include "model/stats.hpp"

namespace vantrel {

struct ModelContext;

// The client record of one backend user: the local player's own profile, both
// sides of a match, friends, leaderboard rows. Owned through shared_ptr, so that
// getStats can tell when its answer outlives the record.
class User : public std::enable_shared_from_this<User> {
 public:
  // From a backend user record (null gives the defaults). A record without a
  // picture gets the context's random free avatar.
  explicit User(const Value& data = nullptr, const ModelContext* context = nullptr);

  // Computes every field again from a new backend record, with a new, unloaded Stats.
  void create(const Value& data);

  std::string username = "DEFAULT";
  std::string displayName = "DEFAULT";
  bool facebook = false;
  bool useFacebookPicture = false;
  std::string facebookId;
  std::optional<std::string> fbUsername;
  long long level = 0;
  std::optional<std::string> objectId;
  double elo = 0;
  long long gender = 0;
  long long win = 0;
  long long loose = 0;
  long long cancel = 0;
  long long totalGames = 0;
  Stats stats;
  std::string picture;
  std::optional<std::string> country;  // set by the player on its own profile

  // The name to show; the "unknown_user" text for the default name.
  std::string getUsername() const;
  // A stage that succeeds with the Stats record (also left in `stats`), asking
  // "userStats" only while they are not loaded; fails with the ServerError.
  Executor getStats();
  void fillStats(const Value& rows);

  const ModelContext* context() const { return context_; }

  // The save form (field names as above) and back.
  Value toValue() const;
  static std::shared_ptr<User> fromSave(const Value& saved, const ModelContext* context);

 private:
  const ModelContext* context_ = nullptr;
};

// The local player's own profile is a User like any other.
using UserProfile = User;

}  // namespace vantrel
