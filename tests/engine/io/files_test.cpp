/*
 * Runs engine::Files against real directories under the system's temporary folder, then tries the
 * JSON helpers on the same tree. The base fixture gives each Folder value its own directory; the
 * derived one adds an object whose resources come from two layers, build before source. SetUp
 * empties and rebuilds the tree and TearDown deletes it, so tests can reuse names and compare
 * listings exactly.
 */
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
  // The process id keeps test processes running side by side from deleting each other's tree.
  // Members initialise in declaration order, so root has to stay above files, which is built from
  // it.
  fs::path root = fs::temp_directory_path() / ("vantrel-files-" + std::to_string(::getpid()));
  Files files{root / "res", root / "doc", root / "tmp"};
  void SetUp() override {
    // A run killed before TearDown leaves its tree behind, and stale names there would break the
    // exact listings.
    fs::remove_all(root);
    for (auto d : {"res", "doc", "tmp"}) fs::create_directories(root / d);
  }
  void TearDown() override { fs::remove_all(root); }
};

TEST_F(FilesFixture, WriteReadRemoveInEachFolder) {
  for (Folder f : {Folder::Documents, Folder::Temporary, Folder::Resource}) {
    // The parents a and b do not exist yet, so success also means that write creates them.
    ASSERT_TRUE(files.write("a/b/c.txt", "hello", f));
    EXPECT_TRUE(files.exists("a/b/c.txt", f));
    EXPECT_EQ(files.read("a/b/c.txt", f).value_or(""), "hello");
    EXPECT_TRUE(files.remove("a/b/c.txt", f));
    EXPECT_FALSE(files.exists("a/b/c.txt", f));
    EXPECT_FALSE(files.read("a/b/c.txt", f).has_value());
  }
}

TEST_F(FilesFixture, NamesThatLeaveTheFolderAreRefused) {
  // The third name starts inside but ends outside: a goes down one level and the two dots-pairs go
  // up two. Looking at the start of a name alone would let it through.
  for (const char* name : {"../escape.txt", "/etc/passwd", "a/../../x"}) {
    EXPECT_FALSE(files.pathFor(name, Folder::Documents).has_value()) << name;
    EXPECT_FALSE(files.write(name, "x", Folder::Documents)) << name;
  }
  EXPECT_FALSE(fs::exists(root / "escape.txt"));
  // Dots are not refused as such: this name reduces to a/c, which is still inside.
  EXPECT_TRUE(files.pathFor("a/./b/../c", Folder::Documents).has_value());
  EXPECT_FALSE(files.remove("", Folder::Documents));  // never the folder itself
  EXPECT_TRUE(fs::exists(root / "doc"));
}

TEST_F(FilesFixture, AtomicWriteReplacesWholeAndLeavesNoTemporaries) {
  // The longer content goes first on purpose. Overwriting in place without truncating would leave
  // "short" followed by 9995 old letters.
  ASSERT_TRUE(files.write("state.json", std::string(10000, 'a')));
  ASSERT_TRUE(files.write("state.json", "short"));
  EXPECT_EQ(files.read("state.json", Folder::Documents).value_or(""), "short");
  // The comparison is exact, so a temporary file left beside state.json would fail it.
  EXPECT_EQ(files.list("", Folder::Documents), (std::vector<std::string>{"state.json"}));
}

TEST_F(FilesFixture, FoldersAndListing) {
  EXPECT_TRUE(files.createFolder("playlists/12"));
  EXPECT_TRUE(files.createFolder("playlists/12"));  // again: still fine
  files.write("playlists/b.txt", "1");
  // The expected order is sorted, folders and files together, and names are relative to the listed
  // folder.
  EXPECT_EQ(files.list("playlists"), (std::vector<std::string>{"12", "b.txt"}));
  EXPECT_TRUE(files.list("missing").empty());
  // The folder still holds 12 and b.txt here, so remove has to take the contents along.
  EXPECT_TRUE(files.remove("playlists"));
  EXPECT_FALSE(files.exists("playlists"));
}

// Resources as a build reads them: its own folder over the source tree's.
struct OverlayFixture : FilesFixture {
  Files overlay{engine::ResourceFolders{root / "build", root / "source"}, root / "doc", root / "tmp"};
  // The base SetUp must run first because it deletes the whole root, which would take these
  // directories with it.
  void SetUp() override {
    FilesFixture::SetUp();
    for (auto d : {"build", "source"}) fs::create_directories(root / d / "img");
  }
  // Writes straight into one layer, since overlay.write reaches the top layer and could not place
  // a source file. A failed ASSERT here leaves this helper, not the calling test.
  void put(const char* layer, const std::string& name, const std::string& content) {
    ASSERT_TRUE(engine::writeFileAtomic(root / layer / name, content));
  }
};

TEST_F(OverlayFixture, TheBuildsCopyWinsAndTheSourceFillsIn) {
  struct Case {
    const char* name;
    const char* inSource;  // null: absent
    const char* inBuild;
    const char* found;  // null: not found
    const char* layer;  // where pathFor points
  };
  // In the last row nothing exists, yet pathFor still gives a path: the build layer, where a write
  // would land.
  const Case cases[] = {
      {"img/source_only.png", "source", nullptr, "source", "source"},
      {"img/build_only.png", nullptr, "build", "build", "build"},
      {"img/both.png", "stale", "fresh", "fresh", "build"},
      {"img/neither.png", nullptr, nullptr, nullptr, "build"},
  };
  for (const auto& c : cases) {
    if (c.inSource) put("source", c.name, c.inSource);
    if (c.inBuild) put("build", c.name, c.inBuild);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(overlay.exists(c.name), c.found != nullptr);
    // Comparing optionals keeps a missing file apart from an empty one.
    EXPECT_EQ(overlay.read(c.name), c.found ? std::optional<std::string>(c.found) : std::nullopt);
    EXPECT_EQ(overlay.pathFor(c.name), root / c.layer / c.name);
  }
  // A listing sees both folders, each name once.
  EXPECT_EQ(overlay.list("img", Folder::Resource),
            (std::vector<std::string>{"both.png", "build_only.png", "source_only.png"}));
  EXPECT_EQ(overlay.list("", Folder::Resource), (std::vector<std::string>{"img"}));
}

TEST_F(OverlayFixture, WritesGoToTheTopFolderAndNamesStayInside) {
  put("source", "img/a.png", "source");
  ASSERT_TRUE(overlay.write("img/a.png", "written", Folder::Resource));
  EXPECT_EQ(engine::readFile(root / "source" / "img/a.png"), "source");
  EXPECT_EQ(overlay.read("img/a.png"), "written");
  ASSERT_TRUE(overlay.remove("img/a.png", Folder::Resource));
  EXPECT_EQ(overlay.read("img/a.png"), "source");  // only the top copy goes
  EXPECT_EQ(overlay.folder(Folder::Resource), root / "build");
  // The first name leads to a file that really exists in the source layer, so the refusal comes
  // from the name and not from a failed lookup.
  for (const char* name : {"../source/img/a.png", "/etc/passwd"}) {
    EXPECT_FALSE(overlay.pathFor(name).has_value()) << name;
    EXPECT_TRUE(overlay.list(name, Folder::Resource).empty()) << name;
  }
}

TEST_F(FilesFixture, JsonFailuresAreValues) {
  const fs::path p = root / "doc" / "x.json";
  EXPECT_FALSE(engine::readJsonFile(p).has_value());  // missing
  engine::writeFileAtomic(p, "{not json");
  EXPECT_FALSE(engine::readJsonFile(p).has_value());
  // Pairs that begin with a string make an object, while {1, 2} becomes an array, hence the 2 at
  // index 1 below.
  ASSERT_TRUE(engine::writeJsonFile(p, engine::Json{{"a", 1}, {"b", {1, 2}}}));
  EXPECT_EQ(engine::readJsonFile(p).value()["b"][1], 2);
  EXPECT_FALSE(engine::parseJson("").has_value());
  // Invalid UTF-8 does not fail the write.
  EXPECT_TRUE(engine::writeJsonFile(p, engine::Json("\xff\xfe")));
}

}  // namespace
