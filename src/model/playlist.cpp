/*
 * Turns a backend record and the config into a playlist, and back into a record with toValue. The
 * constructor fills gaps with defaults and derives the icon address, which toValue leaves out
 * because it can be built again. The other methods read these fields without changing them.
 */
#include "model/playlist.hpp"

#include <algorithm>
#include <cctype>
#include <random>

#include "core/enums.hpp"
#include "engine/core/loop.hpp"
#include "model/record_fields.hpp"

namespace vantrel {

namespace {

// The icon store is each build's own; this reserved host is never real.
constexpr const char* kDefaultIconStore = "https://www.vantrel.example/playlists/";

std::string iconStore(const Value& config) {
  const Value& base = field(field(config, "playlists"), "iconBaseUrl");
  return base.is_string() ? base.get<std::string>() : kDefaultIconStore;
}

}  // namespace

Playlist::Playlist(const Value& record, const Value& config) {
  objectId = records::text(record, "objectId");
  label = records::text(record, "label");
  title = records::text(record, "title");
  countries = records::texts(field(record, "countries"));
  isDefault = records::flag(record, "default");
  online = records::flag(record, "online");
  price = records::number(record, "price");
  anims = records::texts(field(record, "anims"));
  // Guarantees at least one animation after construction, taken from config or else "hits".
  if (anims.empty()) {
    anims.push_back(records::text(field(config, "playlists"), "defaultAnimation", "hits"));
  }
  iconVersion = records::integer(record, "iconVersion", 1);
  preview = records::text(record, "preview");
  picto = iconStore(config) + label + "/icons/icon" + (records::flag(config, "tablet") ? "_iPad" : "") + "@2x.png";
}

std::string Playlist::getImageId() const { return "picto_" + label + "_v" + std::to_string(iconVersion); }

std::string Playlist::getAnimation(std::mt19937_64& random) const {
  // Without this check size() - 1 would wrap round to a huge upper bound.
  if (anims.empty()) return {};
  std::uniform_int_distribution<std::size_t> pick(0, anims.size() - 1);
  return anims[pick(random)];
}

void Playlist::download(Deferred deferred, engine::Loop& loop) const {
  // Fetches nothing; success is posted to arrive from the loop. Only the deferred is captured, so
  // the playlist may be gone by then.
  loop.post([deferred] { deferred.success(toInt(Status::OK)); });
}

bool Playlist::offeredIn(const std::string& country) const {
  // Country codes compare without case, as the backend compares them.
  auto sameCountry = [&](const std::string& c) {
    // The size check keeps std::equal from reading past the end of country, and the casts are
    // needed because toupper is undefined for negative values.
    return c.size() == country.size() && std::equal(c.begin(), c.end(), country.begin(), [](char a, char b) {
             return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
  };
  // "fr" matches "FR", but "all" must be lower case. An empty list is offered nowhere.
  return std::any_of(countries.begin(), countries.end(),
                     [&](const std::string& c) { return c == "all" || sameCountry(c); });
}

Value Playlist::toValue() const {
  return {{"objectId", objectId},       {"label", label},    {"title", title}, {"countries", countries},
          {"default", isDefault},       {"online", online},  {"price", price}, {"anims", anims},
          {"iconVersion", iconVersion}, {"preview", preview}};
}

}  // namespace vantrel
