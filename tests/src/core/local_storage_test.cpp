/*
 * Checks the persistent key and value store against a real file in the fixture's documents folder.
 * A store takes its defaults from the config when it is built, lays the stored file over them key
 * by key, and from then on answers from memory. Changes go to disk at once unless the caller asks
 * to batch them, and a write always holds the whole record. Anything a test needs in the config or
 * the file must therefore be in place before it builds the store.
 */
#include "core/local_storage.hpp"

#include "core/collections.hpp"
#include "core_fixture.hpp"
#include "engine/io/json.hpp"

namespace vantrel {
namespace {

class LocalStorageTest : public testing::CoreFixture {
 protected:
  // Call this before building a store, which reads the file in its constructor.
  void writeStored(const std::string& content) {
    ASSERT_TRUE(engine::writeFileAtomic(root_ / "docs" / LocalStorage::kFileName, content));
  }
  // Reads the disk and not the store's memory, so a test can tell a saved value from a pending
  // one. It is empty when there is no readable file.
  std::optional<Value> stored() const { return engine::readJsonFile(root_ / "docs" / LocalStorage::kFileName); }
};

TEST_F(LocalStorageTest, FreshInstallHasEveryDefault) {
  LocalStorage store(config(), files_);
  // The whole record is compared, so a default that is added, removed or changed has to be updated
  // here too.
  const Value expected = {
      {"serverVersion", 1},
      {"tutoCategory", true},
      {"hasRated", false},
      {"numberOfAppLaunches", 0},
      {"nbSessionsBeforeRate", 3},
      {"nbRoundsBeforeRate", 4},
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
  EXPECT_EQ(store.data(), expected);
  EXPECT_TRUE(store.getKey("neverSet").is_null());
  EXPECT_FALSE(stored()) << "loading writes nothing";
}

TEST_F(LocalStorageTest, ConfigDefaultsAreTakenAfterTheBuildMerge) {
  writeResource("build.json", R"({"nbSessionsBeforeRate": 5, "serverVersion": 4})");
  // The merge has to come before the store is built, or the store would start from the old values.
  // Keys the build file does not name keep their defaults, such as nbRoundsBeforeRate at 4.
  ASSERT_TRUE(mergeBuildFile(config(), files_));
  LocalStorage store(config(), files_);
  EXPECT_EQ(store.getKey("nbSessionsBeforeRate"), 5);
  EXPECT_EQ(store.getKey("serverVersion"), 4);
  EXPECT_EQ(store.getKey("nbRoundsBeforeRate"), 4);
}

TEST_F(LocalStorageTest, StoredValuesWinKeyByKey) {
  // Stored keys without a default, such as "custom", are kept, and defaults that the file lacks
  // are filled in.
  writeStored(R"({"hasRated": true, "scenesSeen": ["home", "menu"], "custom": {"a": 1}})");
  LocalStorage store(config(), files_);
  EXPECT_EQ(store.getKey("hasRated"), true);
  EXPECT_EQ(store.getKey("scenesSeen"), Value::array({"home", "menu"}));
  EXPECT_EQ(store.getKey("custom"), Value({{"a", 1}}));
  EXPECT_EQ(store.getKey("bombPrice"), 20);
  EXPECT_EQ(store.getKey("tutoFirstTime"), true);
}

TEST_F(LocalStorageTest, BrokenFilesLeaveTheDefaults) {
  // The array and the quoted text are valid JSON but not objects, so parsing alone is not enough
  // to accept a file. The empty object is accepted and simply overrides nothing.
  for (const std::string content : {"", "{}", "{\"hasRated\": tr", "[1, 2, 3]", "\"text value\""}) {
    SCOPED_TRACE(content);
    writeStored(content);
    LocalStorage store(config(), files_);
    EXPECT_EQ(store.getKey("hasRated"), false);
    EXPECT_EQ(store.getKey("numberOfAppLaunches"), 0);
    store.setKey("hasRated", true);
    const auto written = stored();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), store.data().size()) << "the next save writes a complete file";
  }
}

TEST_F(LocalStorageTest, SaveFalseBatchesUntilSave) {
  LocalStorage store(config(), files_);
  store.setKey("egoCount", 5, false);
  store.setKey("bombPrice", 30, false);
  EXPECT_EQ(store.getKey("egoCount"), 5);
  EXPECT_FALSE(stored()) << "nothing written before save()";
  ASSERT_TRUE(store.save());
  ASSERT_TRUE(stored());
  EXPECT_EQ((*stored())["egoCount"], 5);
  EXPECT_EQ((*stored())["bombPrice"], 30);
  store.setKey("egoCount", 6);  // save absent means write
  EXPECT_EQ((*stored())["egoCount"], 6);
  // The file holds the whole record and reloads to the same.
  LocalStorage again(config(), files_);
  EXPECT_EQ(again.data(), store.data());
}

TEST_F(LocalStorageTest, AddTakesZeroForNonNumbers) {
  writeStored(R"({"egoCount": 5, "label": "text"})");
  LocalStorage store(config(), files_);
  store.add("egoCount", 2);
  EXPECT_EQ(store.getKey("egoCount"), 7);
  EXPECT_EQ((*stored())["egoCount"], 7);
  // The text counts as 0, so the sum is 0+3 and the number replaces the text in memory.
  store.add("label", 3, false);
  EXPECT_EQ(store.getKey("label"), 3);
  EXPECT_EQ((*stored())["label"], "text") << "save false is passed on";
  // A key that was never set also starts from 0, and fractions are kept.
  store.add("fresh", 0.5);
  EXPECT_DOUBLE_EQ(store.getKey("fresh").get<double>(), 0.5);
}

TEST_F(LocalStorageTest, UnwritableFolderKeepsValuesInMemory) {
  LocalStorage store(config(), files_);
  // A plain file where the documents folder should be: nothing can be written there.
  std::filesystem::remove_all(root_ / "docs");
  ASSERT_TRUE(engine::writeFileAtomic(root_ / "docs", "not a folder"));
  store.setKey("egoCount", 9);
  EXPECT_EQ(store.getKey("egoCount"), 9);
  EXPECT_FALSE(store.save());
}

}  // namespace
}  // namespace vantrel
