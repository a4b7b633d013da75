#include "engine/io/files.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "engine/io/json.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Files;
using engine::Folder;

struct FilesFixture : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("vantrel-files-" + std::to_string(::getpid()));
  Files files{root / "res", root / "doc", root / "tmp"};
  void SetUp() override {
    fs::remove_all(root);
    for (auto d : {"res", "doc", "tmp"}) fs::create_directories(root / d);
  }
  void TearDown() override { fs::remove_all(root); }
};

TEST_F(FilesFixture, WriteReadRemoveInEachFolder) {
  for (Folder f : {Folder::Documents, Folder::Temporary, Folder::Resource}) {
    ASSERT_TRUE(files.write("a/b/c.txt", "hello", f));
    EXPECT_TRUE(files.exists("a/b/c.txt", f));
    EXPECT_EQ(files.read("a/b/c.txt", f).value_or(""), "hello");
    EXPECT_TRUE(files.remove("a/b/c.txt", f));
    EXPECT_FALSE(files.exists("a/b/c.txt", f));
    EXPECT_FALSE(files.read("a/b/c.txt", f).has_value());
  }
}

TEST_F(FilesFixture, NamesThatLeaveTheFolderAreRefused) {
  for (const char* name : {"../escape.txt", "/etc/passwd", "a/../../x"}) {
    EXPECT_FALSE(files.pathFor(name, Folder::Documents).has_value()) << name;
    EXPECT_FALSE(files.write(name, "x", Folder::Documents)) << name;
  }
  EXPECT_FALSE(fs::exists(root / "escape.txt"));
  EXPECT_TRUE(files.pathFor("a/./b/../c", Folder::Documents).has_value());
  EXPECT_FALSE(files.remove("", Folder::Documents));  // never the folder itself
  EXPECT_TRUE(fs::exists(root / "doc"));
}

TEST_F(FilesFixture, AtomicWriteReplacesWholeAndLeavesNoTemporaries) {
  ASSERT_TRUE(files.write("state.json", std::string(10000, 'a')));
  ASSERT_TRUE(files.write("state.json", "short"));
  EXPECT_EQ(files.read("state.json", Folder::Documents).value_or(""), "short");
  EXPECT_EQ(files.list("", Folder::Documents), (std::vector<std::string>{"state.json"}));
}

TEST_F(FilesFixture, FoldersAndListing) {
  EXPECT_TRUE(files.createFolder("playlists/12"));
  EXPECT_TRUE(files.createFolder("playlists/12"));  // again: still fine
  files.write("playlists/b.txt", "1");
  EXPECT_EQ(files.list("playlists"), (std::vector<std::string>{"12", "b.txt"}));
  EXPECT_TRUE(files.list("missing").empty());
  EXPECT_TRUE(files.remove("playlists"));
  EXPECT_FALSE(files.exists("playlists"));
}

TEST_F(FilesFixture, JsonFailuresAreValues) {
  const fs::path p = root / "doc" / "x.json";
  EXPECT_FALSE(engine::readJsonFile(p).has_value());  // missing
  engine::writeFileAtomic(p, "{not json");
  EXPECT_FALSE(engine::readJsonFile(p).has_value());
  ASSERT_TRUE(engine::writeJsonFile(p, engine::Json{{"a", 1}, {"b", {1, 2}}}));
  EXPECT_EQ(engine::readJsonFile(p).value()["b"][1], 2);
  EXPECT_FALSE(engine::parseJson("").has_value());
  // Invalid UTF-8 does not fail the write.
  EXPECT_TRUE(engine::writeJsonFile(p, engine::Json("\xff\xfe")));
}

}  // namespace
