/*
 * Builds a user from a backend record or from a save, and fetches its match statistics on demand.
 * The two sources use different field names and fallbacks, so each has its own reader. The
 * statistics request holds the user weakly, and its answer is merged with the win, loss and cancel
 * counters the user already has before it reaches the caller.
 */
#include "model/user.hpp"

#include "core/ids.hpp"
#include "core/text_source.hpp"
#include "engine/core/loop.hpp"
#include "model/model_context.hpp"
#include "model/playlists_manager.hpp"
#include "model/record_fields.hpp"
#include "online/server_api.hpp"

namespace vantrel {

namespace {

// Keeps a missing or non-text member apart from an empty text, which is returned as a value.
std::optional<std::string> optionalText(const Value& record, std::string_view key) {
  const Value& v = field(record, key);
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

}  // namespace

// The context is set before create runs, because create may ask it for an avatar.
User::User(const Value& data, const ModelContext* context) : context_(context) { create(data); }

// The country is not read here, so it keeps its value when the record is applied again.
void User::create(const Value& data) {
  username = records::text(data, "username", "DEFAULT");
  displayName = records::text(data, "displayName", "DEFAULT");
  facebook = records::flag(data, "isFacebook");
  useFacebookPicture = facebook;
  facebookId = records::text(data, "facebookId");
  // Falls back to the record's own display name, not to the default.
  fbUsername = optionalText(data, "fbUsername");
  if (!fbUsername) fbUsername = optionalText(data, "displayName");
  level = records::integer(data, "level");
  objectId = optionalText(data, "objectId");
  elo = records::number(data, "elo");
  gender = records::integer(data, "gender");  // a text counts as 0
  win = records::integer(data, "win");
  loose = records::integer(data, "loose");
  cancel = records::integer(data, "cancel");
  // Derived from the three counters, not read from the record: 5 wins, 3 losses and 1 cancel give
  // 9.
  totalGames = win + loose + cancel;
  stats = Stats();
  if (records::hasText(data, "picture")) {
    picture = records::text(data, "picture");
  } else {
    picture = context_ && context_->randomAvatar ? context_->randomAvatar() : std::string();
  }
}

std::string User::getUsername() const {
  if (displayName == "DEFAULT")
    return textFor(context_ && context_->app ? context_->app->texts : nullptr, "unknown_user");
  return displayName;
}

// Nothing is sent until the returned stage runs. It needs a context with an app, and a user owned
// by a shared_ptr, since otherwise the weak pointer is empty and the stage ends without an answer.
Executor User::getStats() {
  std::weak_ptr<User> weak = weak_from_this();
  return [weak](Deferred deferred, const Values&) {
    auto self = weak.lock();
    if (!self) return;
    if (self->stats.loaded) {
      // Even a known answer arrives on a later turn.
      self->context_->app->loop.post([weak, deferred] {
        // The user is looked up again because it may be gone by the time the loop runs this; the
        // deferred is then left unsettled.
        if (auto user = weak.lock()) deferred.success(user->stats.toValue());
      });
      return;
    }
    const Value payload = {{"where", {{"user", parsePointer("_User", self->objectId.value_or(""))}}}};
    self->context_->app->serverAPI.request("userStats", payload, [weak, deferred](bool isError, const Value& data) {
      auto user = weak.lock();
      if (!user) return;
      if (isError) {
        deferred.fail(data);
        return;
      }
      // Filling comes first, so that the caller receives the merged totals and the next call finds
      // the statistics loaded.
      user->fillStats(data);
      deferred.success(user->stats.toValue());
    });
  };
}

// The totals counted from the rows are replaced by the user's own counters, so they agree with the
// rest of the record; the per-category entries stay as the rows gave them. The order matters,
// because fill resets the totals.
void User::fillStats(const Value& rows) {
  stats.fill(rows, context_ ? context_->playlists : nullptr);
  stats.totalWin = win;
  stats.totalLose = loose;
  stats.totalForfaits = cancel;
  stats.totalGames = totalGames;
}

Value User::toValue() const {
  Value v = {{"username", username},
             {"displayName", displayName},
             {"facebook", facebook},
             {"useFacebookPicture", useFacebookPicture},
             {"facebookId", facebookId},
             {"level", level},
             {"elo", elo},
             {"gender", gender},
             {"win", win},
             {"loose", loose},
             {"cancel", cancel},
             {"totalGames", totalGames},
             {"stats", stats.toValue()},
             {"picture", picture}};
  // Unset optionals are left out of the save, so they come back unset.
  if (fbUsername) v["fbUsername"] = *fbUsername;
  if (objectId) v["objectId"] = *objectId;
  if (country) v["country"] = *country;
  return v;
}

std::shared_ptr<User> User::fromSave(const Value& saved, const ModelContext* context) {
  // Built without a context, so that create draws no random avatar for a picture that is read from
  // the save below. The real context follows once that is done.
  auto user = std::make_shared<User>(Value::object(), nullptr);
  user->context_ = context;
  user->username = records::text(saved, "username", "DEFAULT");
  user->displayName = records::text(saved, "displayName", "DEFAULT");
  user->facebook = records::flag(saved, "facebook");
  user->useFacebookPicture = records::flag(saved, "useFacebookPicture");
  user->facebookId = records::text(saved, "facebookId");
  // Unlike in create, a missing name stays unset here and does not fall back to the display name.
  user->fbUsername = optionalText(saved, "fbUsername");
  user->level = records::integer(saved, "level");
  user->objectId = optionalText(saved, "objectId");
  user->elo = records::number(saved, "elo");
  user->gender = records::integer(saved, "gender");
  user->win = records::integer(saved, "win");
  user->loose = records::integer(saved, "loose");
  user->cancel = records::integer(saved, "cancel");
  user->totalGames = records::integer(saved, "totalGames", user->win + user->loose + user->cancel);
  user->stats = Stats::fromValue(field(saved, "stats"));
  user->picture = records::text(saved, "picture");
  user->country = optionalText(saved, "country");
  return user;
}

}  // namespace vantrel
