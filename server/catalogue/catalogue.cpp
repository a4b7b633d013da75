/*
 * Turns a folder of JSON category files into a checked, sorted Catalogue and derives from it the
 * file paths and records that other code uses. Loading runs from loadCatalogue() through
 * CatalogueLoader to parseCategory() for each file; problems collect in one shared error list, and
 * a catalogue comes out only if that list stays empty. Later methods lean on those checks, for
 * instance that a category has songs and that labels are fit for paths. The path functions hash
 * what a file is made from, so the media step can tell a current file from a stale one.
 */
#include "catalogue/catalogue.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace backend {

namespace {

// Bumped when the synthesiser or the art changes, so that old files are not reused.
constexpr const char* kSoundStyle = "sound-1";
// Goes into cover names and icon stamps, while kSoundStyle goes into preview names, so changing
// one leaves files of the other sort valid.
constexpr const char* kArtStyle = "art-1";

// The names that motif() in artwork.cpp can draw. parseCategory() refuses others, because motif()
// would silently draw a balloon for them.
const std::set<std::string>& knownMotifs() {
  static const std::set<std::string> motifs = {"note",   "notes",  "star",  "bell",  "crown",  "globe",
                                               "clover", "guitar", "tower", "swirl", "candle", "balloon"};
  return motifs;
}

// Gives the same number for the same text on every run and platform, which names of files kept on
// disk need and std::hash does not promise. Reading bytes as unsigned char keeps those above 0x7f
// from being sign-extended.
std::uint32_t fnv1a(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  // Final mix, so that names differing in one character do not look alike.
  hash ^= hash >> 16;
  // Each step of the mix can be undone (the multipliers are odd), so it spreads the bits without
  // adding collisions.
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  hash *= 0xc2b2ae35u;
  hash ^= hash >> 16;
  return hash;
}

// Padded with zeros to eight digits, so 255 gives "000000ff"; the ninth byte holds the NUL.
std::string hex8(std::uint32_t value) {
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "%08x", value);
  return buffer;
}

// base() turns the reverse search's result into the position just past the last non-space. For
// text of spaces only, begin ends up after end, and the comparison yields an empty string instead
// of a reversed range.
std::string trimmed(const std::string& text) {
  auto begin = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
  auto end = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
  return begin < end ? std::string(begin, end) : std::string();
}

// Key for comparing titles and artists, not for display: " Clair de Lune" and "clair de lune" fold
// to the same text. It works byte by byte, so in the default C locale only ASCII letters are
// lowered.
std::string folded(const std::string& text) {
  std::string out = trimmed(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A label becomes a folder in iconPath() and the start of each song id, and through the id part of
// file names. The set therefore has no slash, dot or space, and no "-", which is left to separate
// label and number in an id.
bool validLabel(const std::string& label) {
  if (label.empty() || label.size() > 40) return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool validColour(const std::string& colour) {
  if (colour.size() != 7 || colour[0] != '#') return false;
  return std::all_of(colour.begin() + 1, colour.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Checks the form only: "GB" passes, "gb" does not.
bool validCountry(const std::string& code) {
  if (code == "all") return true;
  return code.size() == 2 && std::isupper(static_cast<unsigned char>(code[0])) &&
         std::isupper(static_cast<unsigned char>(code[1]));
}

// Null for a missing key and for a value that is not a string alike. The pointer leads into the
// record and is good only while the record lives unchanged.
const std::string* textField(const Value& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

// Covers what is heard: style, tempo and the notes in order. Correcting a title or artist leaves
// the preview's name as it was.
std::string songFingerprint(const Song& song) {
  std::ostringstream text;
  text << kSoundStyle << ' ' << song.tempo;
  for (const Note& note : song.notes) text << ' ' << note.pitch << ':' << note.beats;
  return hex8(fnv1a(text.str()));
}

}  // namespace

std::string previewPath(const Song& song) { return "previews/" + song.id + "-" + songFingerprint(song) + ".mp3"; }

// The song id is part of the basis because coverSvg() varies the picture by the song's position,
// which the id's number reflects.
std::string coverPath(const Category& category, const Song& song) {
  std::string basis = std::string(kArtStyle) + ' ' + category.icon + ' ' + category.colour + ' ' + song.id;
  return "covers/" + song.id + "-" + hex8(fnv1a(basis)) + ".png";
}

std::string iconPath(const Category& category, bool tablet) {
  return std::string(kIconFolder) + "/" + category.label + "/icons/icon" + (tablet ? "_iPad" : "") + "@2x.png";
}

// An icon's path stays the same when its art changes, so this stamp has to show the change.
// Raising iconVersion alters the stamp even when motif and colour stay, which forces a redraw.
std::string iconStamp(const Category& category) {
  return hex8(fnv1a(std::string(kArtStyle) + ' ' + category.icon + ' ' + category.colour + ' ' +
                    std::to_string(category.iconVersion)));
}

// Null for an unknown label. The pointer leads into the catalogue's own list, so the catalogue
// must outlive its use.
const Category* Catalogue::findCategory(const std::string& label) const {
  for (const Category& category : categories_)
    if (category.label == label) return &category;
  return nullptr;
}

// At most one song can match: labels are unique in a loaded catalogue, and numbers are unique
// within a category.
const Song* Catalogue::findSong(const std::string& songId) const {
  for (const Category& category : categories_)
    for (const Song& song : category.songs)
      if (song.id == songId) return &song;
  return nullptr;
}

std::size_t Catalogue::songCount() const {
  std::size_t count = 0;
  for (const Category& category : categories_) count += category.songs.size();
  return count;
}

// The first spelling met is the one kept. Titles are already distinct after parsing, so that pool
// has one entry per song, but artists may repeat: 15 songs by one composer give an artist pool of
// one.
std::vector<std::string> Catalogue::answerPool(const Category& category, AnswerKind kind) {
  std::vector<std::string> pool;
  std::set<std::string> seen;
  for (const Song& song : category.songs) {
    const std::string& text = kind == AnswerKind::Title ? song.title : song.artist;
    if (seen.insert(folded(text)).second) pool.push_back(text);
  }
  return pool;
}

// Two icons per category plus a preview and a cover per song, so 15 songs make 32 entries. Only
// icons carry a stamp; the other names already change with their content.
std::vector<CatalogueFile> Catalogue::files() const {
  std::vector<CatalogueFile> out;
  for (const Category& category : categories_) {
    out.push_back({iconPath(category, false), FileKind::Icon, &category, nullptr, false, iconStamp(category)});
    out.push_back({iconPath(category, true), FileKind::Icon, &category, nullptr, true, iconStamp(category)});
    for (const Song& song : category.songs) {
      out.push_back({previewPath(song), FileKind::Preview, &category, &song, false, {}});
      out.push_back({coverPath(category, song), FileKind::Cover, &category, &song, false, {}});
    }
  }
  return out;
}

// Needs at least one song, because front() on an empty list is undefined; parseCategory() ensures
// it through kMinSongsPerCategory. A free category goes out as "default" true with price 0.
Value Catalogue::playlistRecord(const Category& category) {
  Value record = {
      {"label", category.label},
      {"title", category.title},
      {"countries", category.countries},
      {"default", category.free},
      {"online", true},
      {"price", category.price},
      {"weight", category.weight},
      {"iconVersion", category.iconVersion},
      // The buy popup plays the category's first tune.
      {"preview", previewPath(category.songs.front())},
  };
  if (!category.anims.empty()) record["anims"] = category.anims;
  return record;
}

Value Catalogue::musicRecord(const Category& category, const Song& song) {
  return {
      {"title", song.title}, {"artist", song.artist}, {"cover", coverPath(category, song)}, {"url", previewPath(song)}};
}

// Keeps going after a problem, so that one run reports as many as it can. It returns early only
// when the root is no object or there is no song array to walk.
std::optional<Category> parseCategory(const std::string& text, const std::string& source,
                                      std::vector<std::string>& errors) {
  // The list may already hold errors of earlier files, so success is judged by whether it grew,
  // not by whether it is empty.
  const std::size_t errorsBefore = errors.size();
  auto fail = [&](const std::string& message) { errors.push_back(source + ": " + message); };

  // With exceptions switched off, malformed text comes back as a discarded value, which the next
  // test turns into an ordinary error.
  Value root = Value::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    fail("not a JSON object");
    return std::nullopt;
  }

  Category category;
  if (auto* label = textField(root, "label"); label && validLabel(*label)) {
    category.label = *label;
  } else {
    fail("\"label\" must be 1 to 40 characters of a-z, 0-9 and _");
  }
  if (auto* title = textField(root, "title"); title && !trimmed(*title).empty()) {
    category.title = trimmed(*title);
  } else {
    fail("\"title\" is missing or empty");
  }

  if (auto it = root.find("countries"); it != root.end() && it->is_array() && !it->empty()) {
    for (const Value& code : *it) {
      if (code.is_string() && validCountry(code.get<std::string>())) {
        category.countries.push_back(code.get<std::string>());
      } else {
        fail("\"countries\" holds something other than \"all\" or a two-letter code");
      }
    }
  } else {
    fail("\"countries\" must be a non-empty array");
  }

  bool hasFree = root.contains("free");
  bool hasPrice = root.contains("price");
  // Equal flags mean that both keys are present or both are missing, and either case is refused.
  if (hasFree == hasPrice) {
    fail("give either \"free\": true or a \"price\" in coins");
  } else if (hasFree) {
    if (root["free"] != true) fail("\"free\" must be true");
    category.free = true;
  } else if (!root["price"].is_number_integer() || root["price"].get<long long>() <= 0 ||
             root["price"].get<long long>() > 100000) {
    fail("\"price\" must be a whole number of coins above 0");
  } else {
    // The range was tested as long long before this narrowing, so the value is 1 to 100000 and
    // fits an int.
    category.price = root["price"].get<int>();
  }

  if (auto it = root.find("weight"); it != root.end()) {
    // Negative weights are allowed and sort below categories that leave the weight out, which
    // count as 0.
    if (it->is_number_integer() && std::abs(it->get<long long>()) <= 1000000) {
      category.weight = it->get<int>();
    } else {
      fail("\"weight\" must be a whole number");
    }
  }
  if (auto it = root.find("iconVersion"); it != root.end()) {
    if (it->is_number_integer() && it->get<long long>() >= 1 && it->get<long long>() <= 1000000) {
      category.iconVersion = it->get<int>();
    } else {
      fail("\"iconVersion\" must be a whole number from 1");
    }
  }
  if (auto it = root.find("anims"); it != root.end()) {
    // Each name is a folder of the client's resources, so it has the label's form.
    bool valid = it->is_array();
    // Stops at the first bad name, so the list yields one error at most. Names added before it do
    // no harm, since the error discards the category.
    if (valid) {
      for (const Value& name : *it) {
        if (!name.is_string() || !validLabel(name.get<std::string>())) {
          valid = false;
          break;
        }
        category.anims.push_back(name.get<std::string>());
      }
    }
    if (!valid) fail("\"anims\" must be a list of names of a-z, 0-9 and _");
  }
  if (auto* icon = textField(root, "icon"); icon && knownMotifs().count(*icon)) {
    category.icon = *icon;
  } else {
    fail("\"icon\" must name a known motif");
  }
  if (auto* colour = textField(root, "colour"); colour && validColour(*colour)) {
    category.colour = *colour;
  } else {
    fail("\"colour\" must be #rrggbb");
  }

  // Songs without their own tempo take the category's.
  double defaultTempo = 120;
  if (auto it = root.find("tempo"); it != root.end()) {
    // A tempo that is not a number becomes -1, which the 30 to 320 check in the loop rejects for
    // each song that falls back on it. A song's own tempo is treated the same way.
    defaultTempo = it->is_number() ? it->get<double>() : -1;
  }

  auto songs = root.find("songs");
  if (songs == root.end() || !songs->is_array()) {
    fail("\"songs\" must be an array");
    return std::nullopt;
  }
  // Holds folded titles, both to spot repeats and to count distinct songs at the end.
  std::set<std::string> titles;
  for (std::size_t i = 0; i < songs->size(); ++i) {
    const Value& record = (*songs)[i];
    std::string where = "song " + std::to_string(i + 1);
    if (!record.is_object()) {
      fail(where + " is not an object");
      continue;
    }
    Song song;
    std::string number = std::to_string(i + 1);
    // The number is the song's position in the file: under the label "pop" the seventh song is
    // "pop-07" and the hundredth "pop-100". Inserting or reordering songs therefore changes the
    // ids after that point.
    song.id = category.label + "-" + (number.size() < 2 ? "0" : "") + number;
    if (auto* title = textField(record, "title"); title && !trimmed(*title).empty()) {
      song.title = trimmed(*title);
      where += " (" + song.title + ")";
      if (!titles.insert(folded(song.title)).second) fail(where + ": the title appears twice");
    } else {
      fail(where + ": \"title\" is missing or empty");
    }
    if (auto* artist = textField(record, "artist"); artist && !trimmed(*artist).empty()) {
      song.artist = trimmed(*artist);
    } else {
      fail(where + ": \"artist\" is missing or empty");
    }
    song.tempo = defaultTempo;
    if (auto it = record.find("tempo"); it != record.end()) {
      song.tempo = it->is_number() ? it->get<double>() : -1;
    }
    if (!(song.tempo >= 30 && song.tempo <= 320)) fail(where + ": \"tempo\" must be 30 to 320 beats a minute");
    auto* notes = textField(record, "notes");
    if (!notes) {
      fail(where + ": \"notes\" is missing");
      // Skipping a song would shift those after it against their ids, but the error just added
      // means that this category is never returned. In a returned one, the song at index i has
      // number i + 1.
      continue;
    }
    MelodyParse melody = parseMelody(*notes);
    if (!melody.ok()) {
      fail(where + ": " + melody.error);
      continue;
    }
    // A tune of rests alone parses well but would give a silent preview.
    bool sounds = std::any_of(melody.notes.begin(), melody.notes.end(),
                              [](const Note& note) { return note.pitch != Note::kRest; });
    if (!sounds) fail(where + ": the tune has no notes");
    // At 120 beats a minute 512 beats last 256 seconds; at the slowest allowed tempo, 30, they
    // last 1024.
    if (totalBeats(melody.notes) > 512) fail(where + ": the tune is longer than 512 beats");
    // Moved only after the checks above have read the notes.
    song.notes = std::move(melody.notes);
    category.songs.push_back(std::move(song));
  }
  if (titles.size() < kMinSongsPerCategory)
    fail("needs at least " + std::to_string(kMinSongsPerCategory) + " distinct songs, has " +
         std::to_string(titles.size()));

  if (errors.size() != errorsBefore) return std::nullopt;
  return category;
}

// Named as a friend by Catalogue, so it can fill the private list while other code gets only read
// access.
struct CatalogueLoader {
  static CatalogueLoad load(const std::filesystem::path& dataDir) {
    CatalogueLoad out;
    std::error_code ec;
    std::vector<std::filesystem::path> paths;
    // The error code forms are used so that a missing or unreadable folder ends the loop and is
    // reported below instead of throwing.
    for (std::filesystem::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file() && it->path().extension() == ".json") paths.push_back(it->path());
    }
    if (ec) {
      out.errors.push_back(dataDir.string() + ": " + ec.message());
      return out;
    }
    // Directory order is unspecified. Sorting fixes the order of the errors and which of two files
    // with the same label gets the blame.
    std::sort(paths.begin(), paths.end());
    Catalogue catalogue;
    std::set<std::string> labels;
    for (const auto& path : paths) {
      std::ifstream file(path, std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      // Tests the file, not the text stream: an empty file sets the failure flag on the latter
      // only, and it goes on to be reported as not a JSON object.
      if (!file) {
        out.errors.push_back(path.filename().string() + ": cannot be read");
        continue;
      }
      auto category = parseCategory(text.str(), path.filename().string(), out.errors);
      if (!category) continue;
      // Two categories with one label would share an icon folder and song ids.
      if (!labels.insert(category->label).second) {
        out.errors.push_back(path.filename().string() + ": label \"" + category->label + "\" is used twice");
        continue;
      }
      catalogue.categories_.push_back(std::move(*category));
    }
    if (catalogue.categories_.empty() && out.errors.empty())
      out.errors.push_back(dataDir.string() + ": no category files");
    if (!out.errors.empty()) return out;
    // Labels are unique here, so ties are always settled and the order is the same on each load:
    // weights b 5, a 5, c 9 come out as c, a, b.
    std::sort(catalogue.categories_.begin(), catalogue.categories_.end(), [](const Category& a, const Category& b) {
      return a.weight != b.weight ? a.weight > b.weight : a.label < b.label;
    });
    // Set only on this path, so a result holds either a catalogue or errors, not both.
    out.catalogue = std::move(catalogue);
    return out;
  }
};

CatalogueLoad loadCatalogue(const std::filesystem::path& dataDir) { return CatalogueLoader::load(dataDir); }

std::filesystem::path defaultCatalogueDataDir() { return VANTREL_CATALOGUE_DATA_DIR; }

}  // namespace backend
