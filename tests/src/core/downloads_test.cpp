/*
 * Checks that Downloads answers from an existing file or fetches it, and that a request reports
 * once whichever of answer, error and deadline comes first. FakeHttp serves prepared routes for
 * the ordinary cases, while ManualHttp lets a test pick the moment and content of an answer, even
 * after a cancel. Time passes only through advance, so deadlines of many seconds cost no real
 * waiting.
 */
#include <gtest/gtest.h>

#include "core/downloads.hpp"
#include "core_fixture.hpp"

namespace vantrel {
namespace {

constexpr const char* kUrl = "http://media.test/preview.mp3";
constexpr const char* kName = "question_abc.mp3";

class DownloadsTest : public testing::CoreFixture {
 protected:
  // Appends instead of overwriting, so the size of results counts the callbacks and a second
  // report cannot go unnoticed.
  DownloadCallback record() {
    return [this](const DownloadResult& r) { results.push_back(r); };
  }
  bool cached() const { return files_.exists(kName, engine::Folder::Temporary); }
  // Only the final file may remain: no partial download left behind.
  void expectNoStrayFiles() const {
    // An empty folder passes as well, so this suits failed downloads and successful ones.
    for (const auto& name : folderEntries("tmp")) EXPECT_EQ(name, kName) << "stray file " << name;
  }
  std::vector<DownloadResult> results;
};

TEST_F(DownloadsTest, CachedFileAnswersOnALaterTurnWithoutFetching) {
  ASSERT_TRUE(files_.write(kName, "mp3", engine::Folder::Temporary));
  downloads().loadFile(kName, engine::Folder::Temporary, kUrl, record());
  EXPECT_TRUE(results.empty());  // never inside the call
  // One millisecond still runs a full loop frame, which is enough to deliver the postponed answer.
  advance(1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);
  EXPECT_EQ(results[0].name, kName);
  EXPECT_TRUE(http_.requests().empty());
}

TEST_F(DownloadsTest, NoFileAndNoUrl) {
  downloads().loadFile(kName, engine::Folder::Temporary, "", record());
  EXPECT_TRUE(results.empty());
  advance(1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
  // This reason and the timeout are plain text, whereas HTTP failures give a record with a code.
  EXPECT_EQ(results[0].reason, "nourl");
}

TEST_F(DownloadsTest, SuccessWritesTheFileThenLaterCallsAreCached) {
  http_.respond("GET", kUrl, 200, "ID3 data");
  downloads().loadFile(kName, engine::Folder::Temporary, kUrl, record());
  advance(100);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);
  EXPECT_EQ(results[0].folder, engine::Folder::Temporary);
  EXPECT_EQ(files_.read(kName, engine::Folder::Temporary), "ID3 data");
  ASSERT_EQ(http_.requests().size(), 1u);
  // loadFile is given no timeout by the caller; this is its own limit of 35 seconds, in
  // milliseconds.
  EXPECT_EQ(http_.requests()[0].timeoutMs, 35000);
  expectNoStrayFiles();

  downloads().loadFile(kName, engine::Folder::Temporary, kUrl, record());
  advance(20);
  EXPECT_EQ(results.size(), 2u);
  // Two results but still one request: the second answer came from the file.
  EXPECT_EQ(http_.requests().size(), 1u);
}

struct FailureCase {
  const char* name;
  int status;  // 0: transport error (no route)
  Value reason;
};

class DownloadFailureTest : public DownloadsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailureTest, FailsOnceAndLeavesNoFile) {
  const FailureCase& c = GetParam();
  // The error response carries a body on purpose: it must not end up saved as the media file.
  if (c.status) http_.respond("GET", kUrl, c.status, "<html>error page</html>");
  downloads().downloadFile(kUrl, 30, kName, engine::Folder::Temporary, record());
  // Runs past the 30 second deadline, so a watchdog still active after the failure would add a
  // second result.
  advance(40000);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
  EXPECT_EQ(results[0].reason, c.reason);
  EXPECT_FALSE(cached());
  expectNoStrayFiles();
}

// A missing route and the statuses 404, 500 and 302 all end in code -4, so the reason does not
// tell them apart. A redirect counts as a failure here.
INSTANTIATE_TEST_SUITE_P(Failures, DownloadFailureTest,
                         ::testing::Values(FailureCase{"TransportError", 0, {{"code", -4}}},
                                           FailureCase{"NotFound", 404, {{"code", -4}}},
                                           FailureCase{"ServerError", 500, {{"code", -4}}},
                                           FailureCase{"Redirect", 302, {{"code", -4}}}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(DownloadsTest, WatchdogTimesOutOnceAndCancels) {
  http_.hang("GET", kUrl);
  downloads().downloadFile(kUrl, 5, kName, engine::Folder::Temporary, record());
  // 4900 ms is just short of the 5 second deadline, and the next 200 ms bring the clock to 5100,
  // just past it.
  advance(4900);
  EXPECT_TRUE(results.empty());
  advance(200);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].reason, "timeout");
  EXPECT_EQ(http_.pending(), 0u);  // the request was cancelled
  advance(60000);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_FALSE(cached());
}

// Answers only when told to, even after a cancel: a late platform event.
class ManualHttp : public engine::Http {
 public:
  engine::RequestId request(engine::HttpRequest request,
                            std::function<void(const engine::HttpResponse&)> onDone) override {
    requests.push_back({std::move(request), std::move(onDone)});
    // The id is the size after the push, so ids start at 1.
    return requests.size();
  }
  // Counts the call but keeps the stored callback, which a test can still fire afterwards.
  bool cancel(engine::RequestId) override {
    ++cancels;
    return true;
  }
  std::vector<std::pair<engine::HttpRequest, std::function<void(const engine::HttpResponse&)>>> requests;
  int cancels = 0;
};

TEST_F(DownloadsTest, AnswerAfterTheWatchdogIsIgnored) {
  ManualHttp manual;
  // The fixture's Downloads is bound to http_, so these tests build their own. ManualHttp is
  // declared first and so outlives it.
  Downloads fetch(loop_, manual, files_, config(), log(), services_.random);
  fetch.downloadFile(kUrl, 2, kName, engine::Folder::Temporary, record());
  advance(2100);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].reason, "timeout");
  EXPECT_EQ(manual.cancels, 1);

  // The platform still delivers a complete download afterwards.
  ASSERT_EQ(manual.requests.size(), 1u);
  auto& [request, done] = manual.requests[0];
  // Written to the very path Downloads asked for, so the late answer is complete in every respect
  // but its timing.
  ASSERT_TRUE(engine::writeFileAtomic(*request.downloadTo, "late"));
  engine::HttpResponse late;
  late.status = 200;
  late.file = request.downloadTo;
  done(late);
  advance(100);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_FALSE(cached());
}

TEST_F(DownloadsTest, TransportErrorBeforeTheDeadline) {
  ManualHttp manual;
  Downloads fetch(loop_, manual, files_, config(), log(), services_.random);
  fetch.downloadFile(kUrl, 2, kName, engine::Folder::Temporary, record());
  ASSERT_EQ(manual.requests.size(), 1u);
  // The 2 second limit also reaches the HTTP layer, converted to milliseconds.
  EXPECT_EQ(manual.requests[0].first.timeoutMs, 2000);
  advance(500);
  engine::HttpResponse error;
  error.isError = true;
  manual.requests[0].second(error);
  // The error is reported from within the HTTP callback, so no frame has to run before this check.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].reason, (Value{{"code", -4}}));
  advance(3000);
  EXPECT_EQ(results.size(), 1u);  // the watchdog stays quiet after an error
}

TEST_F(DownloadsTest, ADownloadEndingWithoutItsFileFails) {
  ManualHttp manual;
  Downloads fetch(loop_, manual, files_, config(), log(), services_.random);
  fetch.downloadFile(kUrl, 30, kName, engine::Folder::Temporary, record());
  ASSERT_EQ(manual.requests.size(), 1u);
  // The platform reports the end, but nothing was written.
  engine::HttpResponse ended;
  // Status and path both look like a success; the missing file alone must turn the result into a
  // failure.
  ended.status = 200;
  ended.file = manual.requests[0].first.downloadTo;
  manual.requests[0].second(ended);
  advance(100);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
  EXPECT_EQ(results[0].reason, (Value{{"code", -4}}));
  EXPECT_FALSE(cached());
}

TEST_F(DownloadsTest, DebugLagAndTestFailure) {
  http_.respond("GET", kUrl, 200, "data");
  config()["debug"] = true;
  // Set after the fixture built its Downloads, so the key has to be read when a download runs.
  // With a lag of 500 ms nothing may arrive by 300 ms, and the result must be there by 700.
  config()["serverAPI"]["fakeLag"] = 500;
  downloads().downloadFile(kUrl, 30, kName, engine::Folder::Temporary, record());
  advance(300);
  EXPECT_TRUE(results.empty());  // held back by the lag
  advance(400);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);

  // Without this removal the file from the first download would still be there and fail the last
  // check.
  ASSERT_TRUE(files_.remove(kName, engine::Folder::Temporary));
  config()["tests"]["testServerFails"] = true;
  downloads().downloadFile(kUrl, 30, kName, engine::Folder::Temporary, record());
  advance(1000);
  ASSERT_EQ(results.size(), 2u);
  // The route still answers 200, so the failure comes from the test switch, and its code -3
  // differs from the -4 of a real HTTP error.
  EXPECT_EQ(results[1].reason, (Value{{"code", -3}}));
  EXPECT_FALSE(cached());
}

// From tmp this name leads one folder up, to root_, which is where the last check looks. The
// refusal comes before any request is sent and is still reported through the callback.
TEST_F(DownloadsTest, NameEscapingItsFolderIsRefused) {
  http_.respond("GET", kUrl, 200, "data");
  downloads().downloadFile(kUrl, 30, "../outside.mp3", engine::Folder::Temporary, record());
  advance(100);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
  EXPECT_TRUE(http_.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(root_ / "outside.mp3"));
}

}  // namespace
}  // namespace vantrel
