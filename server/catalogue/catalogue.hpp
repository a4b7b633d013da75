#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/melody.hpp"

namespace backend {

using Value = nlohmann::json;

struct Song {
  std::string id;  // "<category label>-<number from 01>", stable while songs are only appended
  std::string title;
  std::string artist;  // composer, or the tune's origin for traditional songs
  double tempo = 120;  // beats per minute
  std::vector<Note> notes;
};

struct Category {
  std::string label;  // short name: names the icon folder and the song ids
  std::string title;
  std::vector<std::string> countries;  // two-letter codes, or "all"
  bool free = false;                   // may be drawn among the three offered for a round
  int price = 0;                       // coins, for a category that is not free
  int weight = 0;                      // list order, highest first
  int iconVersion = 1;
  std::vector<std::string> anims;  // the client's loading animations; empty: its default
  std::string icon;                // motif drawn on the icon and the covers
  std::string colour;              // "#rrggbb"
  std::vector<Song> songs;
};

enum class AnswerKind { Title, Artist };

// Static files, relative to the files folder of the server. Preview and cover names
// carry a fingerprint of what they are made from, so an edited tune or a new art
// style gets a new file instead of a stale one.
std::string previewPath(const Song& song);
std::string coverPath(const Category& category, const Song& song);
// The client asks for <icon base><label>/icons/icon[_iPad]@2x.png; the icon base is
// the files address followed by kIconFolder and "/".
constexpr const char* kIconFolder = "playlists";
std::string iconPath(const Category& category, bool tablet);
std::string iconStamp(const Category& category);

enum class FileKind { Preview, Cover, Icon };
// Points into the catalogue it came from, which must outlive it.
struct CatalogueFile {
  std::string path;  // relative to the files folder
  FileKind kind;
  const Category* category;
  const Song* song;  // null for icons
  bool tablet = false;
  // For a file whose name cannot change (the icons): a fingerprint of what it is made
  // from, kept beside it, so that a changed icon is drawn again.
  std::string stamp;
};

class Catalogue {
 public:
  // Categories sorted by weight, highest first (ties by label).
  const std::vector<Category>& categories() const { return categories_; }
  const Category* findCategory(const std::string& label) const;
  const Song* findSong(const std::string& songId) const;
  std::size_t songCount() const;

  // Distinct titles or artists of a category, in song order: the pool from which
  // wrong answers of the same kind are drawn.
  static std::vector<std::string> answerPool(const Category& category, AnswerKind kind);

  // Every file the media step writes and the server serves.
  std::vector<CatalogueFile> files() const;

  // The record a Playlist row starts from (no objectId): label, title, countries,
  // default, online, price, weight, iconVersion, anims (when given) and preview (a path to prefix with
  // the files address).
  static Value playlistRecord(const Category& category);

  // The music a question is about: title, artist, cover and url (paths to prefix with
  // the files address, as for the preview).
  static Value musicRecord(const Category& category, const Song& song);

 private:
  friend struct CatalogueLoader;
  std::vector<Category> categories_;
};

struct CatalogueLoad {
  std::optional<Catalogue> catalogue;
  std::vector<std::string> errors;  // one line per problem, with its file
};

// Each category has at least this many distinct songs.
constexpr std::size_t kMinSongsPerCategory = 15;

// Reads every *.json file of the folder; any invalid file fails the whole load.
CatalogueLoad loadCatalogue(const std::filesystem::path& dataDir);

// Parses and checks one category file's text; `source` names it in the errors.
std::optional<Category> parseCategory(const std::string& text, const std::string& source,
                                      std::vector<std::string>& errors);

// The data folder shipped with the source tree.
std::filesystem::path defaultCatalogueDataDir();

}  // namespace backend
