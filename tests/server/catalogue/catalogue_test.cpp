/*
 * Checks the catalogue loader from two sides: the data files that ship with the server, and small
 * category records built in memory and then altered or spoiled. The shipped data is loaded once
 * for its suite and shared by tests that only read it. Synthetic records start from
 * sampleCategory, are dumped to JSON text and go through parseCategory, or through a temporary
 * folder and loadCatalogue where several files matter. The last group pins what is derived from a
 * parsed category: paths, stamps, client records and answer pools.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "catalogue/catalogue.hpp"
#include "test_folder.hpp"

namespace backend {
namespace {

// The empty check is needed because find_first_not_of also returns npos for an empty string, which
// would otherwise pass.
bool allOf(const std::string& text, const char* allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

// "<prefix><8 hex digits><suffix>"
bool fingerprinted(const std::string& path, const std::string& prefix, const std::string& suffix) {
  // The exact length comes first: it keeps the subtraction for the suffix from wrapping and leaves
  // just eight characters between prefix and suffix. For "previews/sample-01-" and ".mp3" that is
  // 19 + 8 + 4 = 31.
  if (path.size() != prefix.size() + 8 + suffix.size()) return false;
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  if (path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  return allOf(path.substr(prefix.size(), 8), "0123456789abcdef");
}

// A valid category file with `count` short songs, for the cases to spoil.
Value sampleCategory(int count = 15) {
  // Price, category tempo, icon version and animations are left out, so a test can add them or see
  // what the parser does without them. The default of 15 songs sits exactly on the minimum:
  // removing one is enough to be refused.
  Value category = {{"label", "sample"}, {"title", "Sample Tunes"}, {"countries", {"all"}}, {"free", true},
                    {"weight", 5},       {"icon", "note"},          {"colour", "#336699"},  {"songs", Value::array()}};
  // Titles are all distinct, while artists repeat every five songs. Index 2 gives "Tune 3" by
  // "Composer 2", and index 7 is by "Composer 2" again.
  for (int i = 0; i < count; ++i) {
    category["songs"].push_back({{"title", std::string("Tune ").append(std::to_string(i + 1))},
                                 {"artist", std::string("Composer ").append(std::to_string(i % 5))},
                                 {"tempo", 120},
                                 {"notes", "C4 D4 E4:2"}});
  }
  return category;
}

// Goes through JSON text, the form a category file has on disk. The fixed file name is what the
// error prefix is checked against later.
std::optional<Category> parse(const Value& record, std::vector<std::string>& errors) {
  return parseCategory(record.dump(), "sample.json", errors);
}

// Holds one load result for the whole suite, created before its first test and deleted after its
// last. The tests share it, so none of them may change it.
class ShippedCatalogue : public ::testing::Test {
 protected:
  // googletest calls this once per suite and not once per test, so the data folder is read a
  // single time for the shared result.
  static void SetUpTestSuite() { load_ = new CatalogueLoad(loadCatalogue(defaultCatalogueDataDir())); }
  static void TearDownTestSuite() {
    delete load_;
    load_ = nullptr;
  }
  // Dereferences the optional without checking it, so a test must first assert that
  // load_->catalogue has a value.
  static const Catalogue& catalogue() { return *load_->catalogue; }
  static CatalogueLoad* load_;
};
CatalogueLoad* ShippedCatalogue::load_ = nullptr;

TEST_F(ShippedCatalogue, EveryDataFileIsValid) {
  // Each error becomes its own non-fatal failure ahead of the fatal assertion, so one run lists
  // every problem in the data.
  for (const std::string& error : load_->errors) ADD_FAILURE() << error;
  ASSERT_TRUE(load_->catalogue.has_value());
}

TEST_F(ShippedCatalogue, OffersTenCategoriesInBothPriceClassesAndSeveralCountries) {
  ASSERT_TRUE(load_->catalogue.has_value());
  const auto& categories = catalogue().categories();
  EXPECT_GE(categories.size(), 10u);
  std::set<std::string> countries;
  int free = 0, priced = 0, freeEverywhere = 0, pricedEverywhere = 0;
  for (const Category& category : categories) {
    // Comparing two booleans with != demands exactly one of them. Free with price 0 passes; free
    // with price 50 fails, and so does neither free nor priced.
    EXPECT_TRUE(category.free != (category.price > 0)) << category.label;
    (category.free ? free : priced)++;
    bool everywhere = false;
    for (const std::string& code : category.countries) {
      // The set takes "all" as well as the country codes, so its size counts "all" as one entry.
      countries.insert(code);
      everywhere = everywhere || code == "all";
    }
    // Both arms are int variables, so the conditional chooses which counter is incremented.
    if (everywhere) (category.free ? freeEverywhere : pricedEverywhere)++;
  }
  EXPECT_GE(free, 3);
  EXPECT_GE(priced, 3);
  // The free draw needs three categories for any country.
  EXPECT_GE(freeEverywhere, 3);
  EXPECT_GE(pricedEverywhere, 1);
  EXPECT_GE(countries.size(), 4u);
}

// The title pool holds no repeats, so a pool as large as the song list shows that no two titles in
// the category match. Artists may repeat, and four different ones are enough: one right and three
// wrong.
TEST_F(ShippedCatalogue, EachCategoryCanAskTitleAndArtistQuestions) {
  ASSERT_TRUE(load_->catalogue.has_value());
  for (const Category& category : catalogue().categories()) {
    EXPECT_GE(category.songs.size(), kMinSongsPerCategory) << category.label;
    // A question needs its right answer and three distinct wrong ones of the same kind.
    EXPECT_GE(Catalogue::answerPool(category, AnswerKind::Title).size(), category.songs.size()) << category.label;
    EXPECT_GE(Catalogue::answerPool(category, AnswerKind::Artist).size(), 4u) << category.label;
  }
}

TEST_F(ShippedCatalogue, TunesAreLongEnoughToRecognise) {
  ASSERT_TRUE(load_->catalogue.has_value());
  for (const Category& category : catalogue().categories()) {
    for (const Song& song : category.songs) {
      // Beats times 60 over beats per minute gives seconds. At tempo 120 a tune needs 10 beats to
      // reach the limit: 10 * 60 / 120 = 5.
      double seconds = totalBeats(song.notes) * 60 / song.tempo;
      EXPECT_GE(seconds, 5.0) << song.id << " " << song.title;
      EXPECT_GE(song.notes.size(), 8u) << song.id << " " << song.title;
    }
  }
}

TEST_F(ShippedCatalogue, IdsAndFilesAreUniqueAndFollowTheAddressScheme) {
  ASSERT_TRUE(load_->catalogue.has_value());
  std::set<std::string> ids, paths;
  for (const Category& category : catalogue().categories()) {
    for (const Song& song : category.songs) {
      EXPECT_TRUE(ids.insert(song.id).second) << song.id;
      // Splitting at the last dash keeps the song number apart even if the label has a dash of its
      // own.
      auto dash = song.id.rfind('-');
      ASSERT_NE(dash, std::string::npos) << song.id;
      EXPECT_EQ(song.id.substr(0, dash), category.label);
      EXPECT_TRUE(allOf(song.id.substr(dash + 1), "0123456789")) << song.id;
      // Counts the characters after the dash: "sample-01" has length 9 and its dash at 6, which
      // leaves 2.
      EXPECT_GE(song.id.size() - dash - 1, 2u) << song.id;
      // Compares addresses, so the lookup must return the stored song itself and not an equal
      // copy. This works only because both loops bind by reference.
      EXPECT_EQ(catalogue().findSong(song.id), &song);
    }
    EXPECT_EQ(catalogue().findCategory(category.label), &category);
  }
  auto files = catalogue().files();
  // Each song contributes a preview and a cover, and each category two icons. One category of 15
  // songs therefore gives 32 files.
  EXPECT_EQ(files.size(), catalogue().songCount() * 2 + catalogue().categories().size() * 2);
  // Two entries with the same path would overwrite each other on disk; insert reports the second
  // one as a duplicate.
  for (const CatalogueFile& file : files) EXPECT_TRUE(paths.insert(file.path).second) << file.path;
  EXPECT_EQ(catalogue().findSong("nothing-01"), nullptr);
  EXPECT_EQ(catalogue().findCategory("nothing"), nullptr);
}

TEST_F(ShippedCatalogue, IsOrderedByWeightAndLoadsTheSameTwice) {
  ASSERT_TRUE(load_->catalogue.has_value());
  const auto& categories = catalogue().categories();
  // Equal weights are allowed. Starting at 1 keeps i - 1 from wrapping below zero.
  for (std::size_t i = 1; i < categories.size(); ++i) EXPECT_GE(categories[i - 1].weight, categories[i].weight);
  // A second load must list the same paths in the same order, so categories of equal weight need a
  // repeatable order too, whatever order the folder is enumerated in.
  CatalogueLoad again = loadCatalogue(defaultCatalogueDataDir());
  ASSERT_TRUE(again.catalogue.has_value());
  auto first = catalogue().files();
  auto second = again.catalogue->files();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].path, second[i].path);
}

TEST(CategoryFile, ReadsAValidFile) {
  std::vector<std::string> errors;
  Value record = sampleCategory(16);
  // Sets up three sources of tempo: song 3 has its own 90, song 4 has none and falls back to the
  // category's 100, and song 5 keeps its own 120 although the category now has one.
  record["songs"][3]["tempo"] = 90;
  record["tempo"] = 100;
  record["songs"][4].erase("tempo");
  auto category = parse(record, errors);
  ASSERT_TRUE(category) << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(category->label, "sample");
  EXPECT_TRUE(category->free);
  // The record gives neither a price nor an icon version, so this and the next check pin the
  // values used when they are absent.
  EXPECT_EQ(category->price, 0);
  EXPECT_EQ(category->iconVersion, 1);
  ASSERT_EQ(category->songs.size(), 16u);
  // Ids come from the position in the file, counted from 1 and padded to two digits, so reordering
  // songs would change them.
  EXPECT_EQ(category->songs[0].id, "sample-01");
  EXPECT_EQ(category->songs[15].id, "sample-16");
  EXPECT_DOUBLE_EQ(category->songs[3].tempo, 90);
  EXPECT_DOUBLE_EQ(category->songs[4].tempo, 100);  // the category's
  EXPECT_DOUBLE_EQ(category->songs[5].tempo, 120);
  EXPECT_EQ(category->songs[0].notes.size(), 3u);
}

TEST(CategoryFile, RefusesBrokenFieldsWithAReason) {
  // One way to break a valid record, with a piece of text that at least one resulting error must
  // contain.
  struct Case {
    const char* name;
    std::function<void(Value&)> spoil;
    const char* reason;
  };
  // Every case starts from a record that is otherwise valid. The repeated title " tune 1 " differs
  // from "Tune 1" only in case and outer spaces, so titles are compared with both ignored.
  const std::vector<Case> cases = {
      {"label with a path", [](Value& v) { v["label"] = "../etc"; }, "\"label\""},
      {"label upper case", [](Value& v) { v["label"] = "Classical"; }, "\"label\""},
      {"empty title", [](Value& v) { v["title"] = "  "; }, "\"title\""},
      {"no countries", [](Value& v) { v["countries"] = Value::array(); }, "\"countries\""},
      {"bad country", [](Value& v) { v["countries"] = {"usa"}; }, "\"countries\""},
      {"free and priced", [](Value& v) { v["price"] = 50; }, "either"},
      {"neither free nor priced", [](Value& v) { v.erase("free"); }, "either"},
      {"zero price",
       [](Value& v) {
         // "free" has to go first, or the record would break the rule against being both free and
         // priced instead of the one on the price itself.
         v.erase("free");
         v["price"] = 0;
       },
       "\"price\""},
      {"fractional price",
       [](Value& v) {
         v.erase("free");
         v["price"] = 2.5;
       },
       "\"price\""},
      {"free false", [](Value& v) { v["free"] = false; }, "\"free\""},
      {"unknown motif", [](Value& v) { v["icon"] = "dragon"; }, "\"icon\""},
      {"colour with markup", [](Value& v) { v["colour"] = "#fff\"/><script"; }, "\"colour\""},
      {"colour name", [](Value& v) { v["colour"] = "red"; }, "\"colour\""},
      {"icon version zero", [](Value& v) { v["iconVersion"] = 0; }, "\"iconVersion\""},
      {"animation name with a path",
       [](Value& v) {
         // One bad name beside a good one is enough to refuse the file.
         v["anims"] = {"hits", "../x"};
       },
       "\"anims\""},
      {"animations as text", [](Value& v) { v["anims"] = "hits"; }, "\"anims\""},
      {"no songs array", [](Value& v) { v.erase("songs"); }, "\"songs\""},
      {"too few songs", [](Value& v) { v["songs"].erase(0); }, "at least 15"},
      {"duplicate title", [](Value& v) { v["songs"][1]["title"] = " tune 1 "; }, "appears twice"},
      {"empty artist", [](Value& v) { v["songs"][2]["artist"] = ""; }, "\"artist\""},
      {"missing title", [](Value& v) { v["songs"][2].erase("title"); }, "\"title\""},
      {"missing notes", [](Value& v) { v["songs"][4].erase("notes"); }, "\"notes\""},
      {"bad note", [](Value& v) { v["songs"][4]["notes"] = "C4 Q4"; }, "Q4"},
      {"only rests", [](Value& v) { v["songs"][4]["notes"] = "R R:2"; }, "no notes"},
      {"tempo too slow", [](Value& v) { v["songs"][5]["tempo"] = 5; }, "\"tempo\""},
      {"tempo as text", [](Value& v) { v["songs"][5]["tempo"] = "fast"; }, "\"tempo\""},
      {"category tempo as text",
       [](Value& v) {
         // Song 5 loses its own tempo so that it depends on the category's bad one; the other
         // songs keep their 120.
         v["tempo"] = "fast";
         v["songs"][5].erase("tempo");
       },
       "\"tempo\""},
      {"song not an object", [](Value& v) { v["songs"][6] = "Greensleeves"; }, "not an object"},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps one alteration from leaking into the next.
    Value record = sampleCategory();
    c.spoil(record);
    std::vector<std::string> errors;
    EXPECT_FALSE(parse(record, errors)) << c.name;
    bool found = false;
    for (const std::string& error : errors) {
      found = found || error.find(c.reason) != std::string::npos;
      // rfind with start position 0 can match only at the beginning, so this tests that the error
      // starts with the file name.
      EXPECT_EQ(error.rfind("sample.json: ", 0), 0u) << error;
    }
    EXPECT_TRUE(found) << c.name << ": " << (errors.empty() ? "no error" : errors.front());
  }
}

TEST(CategoryFile, RefusesTextThatIsNotAnObject) {
  // Mixes text that is not JSON, such as the empty and the cut-off one, with valid JSON of the
  // wrong type. Both kinds must leave an error as well as return nothing.
  for (const char* text : {"", "[]", "{\"label\": ", "42"}) {
    std::vector<std::string> errors;
    EXPECT_FALSE(parseCategory(text, "x.json", errors)) << text;
    EXPECT_FALSE(errors.empty()) << text;
  }
}

TEST(CatalogueFolder, OneBadFileOrATwiceUsedLabelFailsTheLoad) {
  TestFolder folder;
  folder.write("a.json", sampleCategory().dump());
  Value other = sampleCategory();
  other["label"] = "other";
  // Weight 50 against the sample's 5 puts this category first although its file name sorts second.
  other["weight"] = 50;
  folder.write("b.json", other.dump());
  folder.write("notes.txt", "not a category");

  CatalogueLoad good = loadCatalogue(folder.path());
  // The streamed message is evaluated only when the assertion fails, so front() is not called on
  // the empty error list of a good load.
  ASSERT_TRUE(good.catalogue) << good.errors.front();
  ASSERT_EQ(good.catalogue->categories().size(), 2u);
  EXPECT_EQ(good.catalogue->categories()[0].label, "other");  // heavier first

  // Uses the label of a.json again. The load must fail as a whole, with a single error that names
  // the later file.
  folder.write("c.json", sampleCategory().dump());
  CatalogueLoad twice = loadCatalogue(folder.path());
  EXPECT_FALSE(twice.catalogue);
  ASSERT_EQ(twice.errors.size(), 1u);
  EXPECT_NE(twice.errors[0].find("c.json"), std::string::npos);

  // Replaces the duplicate with unparsable text, so the failure now comes from the file's content
  // and not from its label.
  folder.write("c.json", "{ broken");
  CatalogueLoad broken = loadCatalogue(folder.path());
  EXPECT_FALSE(broken.catalogue);
  ASSERT_FALSE(broken.errors.empty());
  EXPECT_NE(broken.errors[0].find("c.json"), std::string::npos);
}

// A folder without categories is a failed load and not an empty catalogue, and it is reported just
// as a missing folder is.
TEST(CatalogueFolder, MissingOrEmptyFolderIsAnError) {
  TestFolder folder;
  CatalogueLoad empty = loadCatalogue(folder.path());
  EXPECT_FALSE(empty.catalogue);
  EXPECT_FALSE(empty.errors.empty());
  CatalogueLoad missing = loadCatalogue(folder.path() / "absent");
  EXPECT_FALSE(missing.catalogue);
  EXPECT_FALSE(missing.errors.empty());
}

TEST(CatalogueAddresses, IconsFollowTheClientSchemeAndMediaNamesTrackTheirContent) {
  std::vector<std::string> errors;
  auto category = parse(sampleCategory(), errors);
  ASSERT_TRUE(category);
  EXPECT_EQ(iconPath(*category, false), "playlists/sample/icons/icon@2x.png");
  EXPECT_EQ(iconPath(*category, true), "playlists/sample/icons/icon_iPad@2x.png");

  const Song& song = category->songs[0];
  EXPECT_TRUE(fingerprinted(previewPath(song), "previews/sample-01-", ".mp3")) << previewPath(song);
  EXPECT_TRUE(fingerprinted(coverPath(*category, song), "covers/sample-01-", ".png")) << coverPath(*category, song);

  // Each variant below is a copy changed in one field, so a different path or stamp can be traced
  // to that field alone.
  Song edited = song;
  edited.notes[0].pitch += 2;
  EXPECT_NE(previewPath(edited), previewPath(song));
  // The title plays no part in the sound, so the preview keeps its name and need not be made
  // again.
  Song retitled = song;
  retitled.title = "Another title";
  EXPECT_EQ(previewPath(retitled), previewPath(song));
  Category reversioned = *category;
  reversioned.iconVersion = 2;
  EXPECT_NE(iconStamp(reversioned), iconStamp(*category));
  // The icon's address is fixed by the label, so only the stamp reveals that the picture has
  // changed.
  EXPECT_EQ(iconPath(reversioned, false), iconPath(*category, false));
  Category recoloured = *category;
  recoloured.colour = "#993366";
  EXPECT_NE(coverPath(recoloured, song), coverPath(*category, song));
  EXPECT_NE(iconStamp(recoloured), iconStamp(*category));
}

TEST(CatalogueAddresses, PlaylistRecordCarriesWhatTheClientReads) {
  std::vector<std::string> errors;
  Value record = sampleCategory();
  record.erase("free");
  record["price"] = 50;
  record["countries"] = {"FR", "BE"};
  record["iconVersion"] = 3;
  record["anims"] = {"violin", "bells"};
  auto category = parse(record, errors);
  ASSERT_TRUE(category);
  Value row = Catalogue::playlistRecord(*category);
  EXPECT_EQ(row["anims"], Value({"violin", "bells"}));
  // The first record was taken before this, so it still has the names. An empty list must leave
  // the key out altogether.
  category->anims.clear();
  EXPECT_FALSE(Catalogue::playlistRecord(*category).contains("anims"));
  EXPECT_EQ(row["label"], "sample");
  EXPECT_EQ(row["title"], "Sample Tunes");
  EXPECT_EQ(row["countries"], Value({"FR", "BE"}));
  EXPECT_EQ(row["default"], false);
  EXPECT_EQ(row["online"], true);
  EXPECT_EQ(row["price"], 50);
  EXPECT_EQ(row["weight"], 5);
  EXPECT_EQ(row["iconVersion"], 3);
  EXPECT_EQ(row["preview"], previewPath(category->songs[0]));
  EXPECT_FALSE(row.contains("objectId"));

  const Song& song = category->songs[2];
  Value music = Catalogue::musicRecord(*category, song);
  // Compares the whole object, so an extra key fails here, unlike the playlist record above, which
  // is checked key by key.
  EXPECT_EQ(music, Value({{"title", "Tune 3"},
                          {"artist", "Composer 2"},
                          {"cover", coverPath(*category, song)},
                          {"url", previewPath(song)}}));
}

TEST(CatalogueAddresses, AnswerPoolsAreDistinctInSongOrder) {
  std::vector<std::string> errors;
  auto category = parse(sampleCategory(), errors);
  ASSERT_TRUE(category);
  // Replaces "Composer 2" at index 7. The pool must merge it with "Composer 0" and keep the first
  // spelling, and "Composer 2" stays because index 2 still has it.
  category->songs[7].artist = "composer 0";  // the same artist, written differently
  auto artists = Catalogue::answerPool(*category, AnswerKind::Artist);
  EXPECT_EQ(artists, (std::vector<std::string>{"Composer 0", "Composer 1", "Composer 2", "Composer 3", "Composer 4"}));
  EXPECT_EQ(Catalogue::answerPool(*category, AnswerKind::Title).size(), 15u);
}

}  // namespace
}  // namespace backend
