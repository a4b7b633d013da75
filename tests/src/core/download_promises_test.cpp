/*
 * Covers the promise stages built on Downloads: loadPromise, which prefers a cached file, and
 * downloadPromise, which fetches. Each stage is started through run and finished by advance, after
 * which the recorded success or failure value is checked.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/download_promises.hpp"
#include "core_fixture.hpp"

namespace vantrel {
namespace {

constexpr const char* kUrl = "http://media.test/preview.mp3";
constexpr const char* kName = "question_abc.mp3";

class DownloadPromisesTest : public testing::CoreFixture {
 protected:
  // Runs a stage and records how it ended.
  void run(Executor stage) {
    // The Promise is a temporary that is gone when run returns, while its handlers may fire later
    // during advance. They therefore write to members of the fixture and not to locals.
    Promise(loop_, std::move(stage))
        .and_then([this](Deferred, const Values& v) { succeeded = v.empty() ? Value() : v[0]; },
                  [this](Deferred, const Values& v) { failed = v.empty() ? Value() : v[0]; });
  }
  // Empty means the handler has not run. A handler called without values stores a null Value, so
  // the two cases stay distinct.
  std::optional<Value> succeeded, failed;
};

TEST_F(DownloadPromisesTest, CachedPreviewSucceedsWithItsNameAndFetchesNothing) {
  ASSERT_TRUE(files_.write(kName, "mp3", engine::Folder::Temporary));
  run(loadPromise(downloads(), kUrl, kName, engine::Folder::Temporary));
  advance(200);
  ASSERT_TRUE(succeeded.has_value());
  EXPECT_EQ(*succeeded, kName);
  EXPECT_TRUE(http_.requests().empty());
}

TEST_F(DownloadPromisesTest, DownloadSucceedsWithTheNameAndFailsWithTheReason) {
  http_.respond("GET", kUrl, 200, "mp3 bytes");
  run(downloadPromise(downloads(), kUrl, kName, engine::Folder::Temporary));
  advance(200);
  ASSERT_TRUE(succeeded.has_value());
  EXPECT_EQ(*succeeded, kName);
  EXPECT_EQ(files_.read(kName, engine::Folder::Temporary).value_or(""), "mp3 bytes");

  // The first stage left its value here; without the reset the check that the second one did not
  // succeed would fail.
  succeeded.reset();
  http_.respond("GET", "http://media.test/missing.mp3", 404, "");
  // No file of this name is cached, so loadPromise goes on to fetch it, and the 404 comes back as
  // a record with code -4.
  run(loadPromise(downloads(), "http://media.test/missing.mp3", "question_missing.mp3", engine::Folder::Temporary));
  advance(200);
  EXPECT_FALSE(succeeded.has_value());
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ((*failed)["code"], -4);
  EXPECT_FALSE(files_.exists("question_missing.mp3", engine::Folder::Temporary));
}

}  // namespace
}  // namespace vantrel
