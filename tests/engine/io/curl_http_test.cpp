/*
 * Runs CurlHttp against a real HTTP server on the loopback address and checks answers, errors,
 * files, progress, time-outs and cancelling. The server works on its own threads, while the client
 * moves forward only when a test runs frames of the loop; callbacks therefore arrive inside
 * runFrame, never inside request(). Time-outs follow a virtual clock that stands still until a
 * test sets it, so a slow machine cannot trigger one. Tests that expect silence run extra frames
 * to give a stray callback or file the chance to appear.
 */
#include "engine/io/curl_http.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/clock.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"

namespace {

namespace fs = std::filesystem;
using engine::CurlHttp;
using engine::HttpRequest;
using engine::HttpResponse;

// A loopback server on an ephemeral port, with a few routes that show what
// the client sent and one that holds its answer until released.
class LoopbackServer {
 public:
  // Registers the routes, binds and then starts the listening thread. Binding comes first so that
  // port_ is known before url() can be used, and the constructor returns once the server is
  // running or after ten seconds.
  LoopbackServer() {
    server_.set_tcp_nodelay(true);
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_header("X-Custom-Header", "Value");
      res.set_content("status " + std::string(req.matches[1]), "text/plain");
    });
    // Answers with what arrived, so a test can compare it with what was sent. Only this handler
    // counts hits; the other routes leave the counter alone.
    const auto echo = [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      engine::Json j = {{"method", req.method},
                        {"body", req.body},
                        {"x-test", req.get_header_value("X-Test")},
                        {"content-type", req.get_header_value("Content-Type")}};
      res.set_content(j.dump(), "application/json");
    };
    server_.Get("/echo", echo);
    server_.Post("/echo", echo);
    server_.Put("/echo", echo);
    server_.Delete("/echo", echo);
    server_.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(fileContent(), "application/octet-stream");
    });
    server_.Get("/partial", [](const httplib::Request&, httplib::Response& res) {
      // Promises 1000 bytes, sends 500, then drops the connection.
      res.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        const std::string half(500, 'p');
        sink.write(half.data(), half.size());
        return true;
      });
    });
    // The redirect leads from HTTP to a local file, which the client must refuse to follow.
    server_.Get("/redirect-file",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      // The wait gives up the lock while it sleeps, so hanging() and release() can still take it
      // from the test thread.
      std::unique_lock lock(mutex_);
      hanging_ = true;
      changed_.notify_all();
      // Bounded so that a failing test cannot hold the server forever.
      changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() before the server runs would be lost and leave it accepting forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }

  // Releases first: a handler still held in /hang would otherwise keep the join waiting until its
  // ten seconds are over.
  ~LoopbackServer() {
    release();
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The 256 KiB repeat every 26 bytes, which does not divide a power of two. A lost or swapped 16
  // KiB block would therefore shift the letters by 4 (16384 = 630 * 26 + 4) and show in a
  // comparison.
  static std::string fileContent() {
    std::string s(256 * 1024, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
  }
  bool hanging() {
    std::lock_guard lock(mutex_);
    return hanging_;
  }
  // May be called more than once, as the destructor calls it again. Nothing resets the flag, so
  // later requests to /hang are answered at once.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int hits() const { return hits_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hanging_ = false;
  bool released_ = false;
  // Raised on server threads and read by the test without the mutex, hence atomic.
  std::atomic<int> hits_{0};
};

// A port nothing listens on: bound once to learn a free number, then closed.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which asks the system to pick a free one; getsockname then reads back the
  // choice, in network byte order.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Member order matters: loop refers to clock and http to loop, so they are built in that order.
// Destruction runs backwards, so the client goes before the server and the loop it uses.
struct CurlHttpTest : ::testing::Test {
  engine::VirtualClock clock;
  engine::Loop loop{clock};
  LoopbackServer server;
  CurlHttp http{loop};
  // The process id keeps test processes running side by side out of each other's files; SetUp
  // clears what an earlier process with the same id may have left.
  fs::path dir = fs::temp_directory_path() / ("vantrel-http-" + std::to_string(::getpid()));

  void SetUp() override {
    // Loopback must not be sent to a proxy the environment may name.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs frames until cond holds; the only wait is on curl's sockets.
  template <class Cond>
  bool pump(Cond cond, int maxFrames = 4000) {
    // The frame limit turns a missing answer into a failed condition instead of an endless loop.
    // Passing a condition that is always false simply runs the given number of frames.
    for (int i = 0; i < maxFrames && !cond(); ++i) {
      http.waitForActivity(5);
      loop.runFrame();
    }
    return cond();
  }

  // Sends one request and runs the loop until it is answered.
  std::optional<HttpResponse> send(HttpRequest request) {
    // Stays empty if no answer comes within the frame limit, so callers assert on the result
    // before reading it.
    std::optional<HttpResponse> answer;
    http.request(std::move(request), [&](const HttpResponse& r) { answer = r; });
    EXPECT_FALSE(answer) << "answered inside request()";
    pump([&] { return answer.has_value(); });
    return answer;
  }

  std::vector<std::string> filesInDir() const {
    std::vector<std::string> names;
    // The order of a directory listing is unspecified, so callers compare against one name at
    // most. Leftover temporary files would be listed too.
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(CurlHttpTest, StatusBodyAndLowerCasedHeaders) {
  for (int status : {200, 201, 404, 500}) {
    HttpRequest req;
    req.url = server.url("/status/" + std::to_string(status));
    const auto r = send(req);
    ASSERT_TRUE(r) << status;
    EXPECT_FALSE(r->isError) << status;  // an error status is still an answer
    EXPECT_EQ(r->status, status);
    EXPECT_EQ(r->body, "status " + std::to_string(status));
    // The server sends the name in mixed case; it must be stored in lower case only, not under
    // both spellings.
    EXPECT_EQ(r->headers.count("X-Custom-Header"), 0u);
    ASSERT_EQ(r->headers.count("x-custom-header"), 1u) << status;
    EXPECT_EQ(r->headers.at("x-custom-header"), "Value");
    EXPECT_EQ(r->headers.at("content-type"), "text/plain");
  }
}

TEST_F(CurlHttpTest, MethodHeadersAndBodyReachTheServer) {
  struct Case {
    std::string method;
    std::string body;
  };
  // The lower-case "get" must arrive as GET, and the empty bodies must arrive empty, also for a
  // POST.
  for (const Case& c :
       {Case{"POST", R"({"a":1})"}, Case{"PUT", "put body"}, Case{"DELETE", ""}, Case{"get", ""}, Case{"POST", ""}}) {
    HttpRequest req;
    req.method = c.method;
    req.url = server.url("/echo");
    req.headers = {{"X-Test", "abc"}, {"Content-Type", "application/json"}};
    req.body = c.body;
    const auto r = send(req);
    ASSERT_TRUE(r);
    ASSERT_FALSE(r->isError) << r->errorMessage;
    ASSERT_EQ(r->status, 200) << c.method;
    const auto echoed = engine::parseJson(r->body).value_or(engine::Json{});
    std::string upper = c.method;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(echoed.value("method", ""), upper);
    EXPECT_EQ(echoed.value("body", ""), c.body);
    EXPECT_EQ(echoed.value("x-test", ""), "abc");
    EXPECT_EQ(echoed.value("content-type", ""), "application/json");
  }
}

TEST_F(CurlHttpTest, UnsafeRequestsFailLaterWithoutReachingTheServer) {
  struct Case {
    std::string method;
    std::string url;
    std::map<std::string, std::string> headers;
  };
  // In turn: a line break in a header value, a space in a header name, a method that holds a whole
  // request line, two schemes other than HTTP, and a redirect to such a scheme. Each must still be
  // answered through the callback, as an error with status 0.
  const Case cases[] = {
      {"GET", server.url("/echo"), {{"X-Test", "a\r\nX-Evil: 1"}}},
      {"GET", server.url("/echo"), {{"X Bad", "v"}}},
      {"GET /echo HTTP/1.1\r\n", server.url("/echo"), {}},
      {"GET", "file:///etc/hostname", {}},
      {"GET", "ftp://127.0.0.1/x", {}},
      {"GET", server.url("/redirect-file"), {}},
  };
  for (const Case& c : cases) {
    HttpRequest req;
    req.method = c.method;
    req.url = c.url;
    req.headers = c.headers;
    const auto r = send(req);
    ASSERT_TRUE(r) << c.url;
    EXPECT_TRUE(r->isError) << c.url;
    EXPECT_EQ(r->status, 0) << c.url;
  }
  // Only /echo counts hits. The redirect case does contact the server, for the redirect itself,
  // without changing this number.
  EXPECT_EQ(server.hits(), 0);
}

TEST_F(CurlHttpTest, ClosedPortIsATransportError) {
  HttpRequest req;
  req.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";
  const auto r = send(req);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isError);
  EXPECT_FALSE(r->errorMessage.empty());
  EXPECT_EQ(r->status, 0);
}

TEST_F(CurlHttpTest, DownloadWritesTheFileAndReportsProgress) {
  // The folder "sub" does not exist yet, so the download has to create it.
  const fs::path target = dir / "sub" / "question_1.mp3";
  std::vector<engine::HttpProgress> progress;
  HttpRequest req;
  req.url = server.url("/file");
  req.downloadTo = target;
  req.onProgress = [&](const engine::HttpProgress& p) { progress.push_back(p); };
  const auto r = send(req);
  ASSERT_TRUE(r);
  ASSERT_FALSE(r->isError) << r->errorMessage;
  EXPECT_EQ(r->status, 200);
  EXPECT_TRUE(r->body.empty());
  ASSERT_TRUE(r->file);
  EXPECT_EQ(*r->file, target);
  EXPECT_EQ(engine::readFile(target).value_or(""), LoopbackServer::fileContent());
  // Nothing but the file is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator{}), 1);
  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].downloaded, progress[i - 1].downloaded);
  const auto size = static_cast<std::int64_t>(LoopbackServer::fileContent().size());
  // The last report must show the complete file, 262144 bytes, so a progress bar driven by it ends
  // full.
  EXPECT_EQ(progress.back().downloaded, size);
  EXPECT_EQ(progress.back().downloadTotal, size);
}

TEST_F(CurlHttpTest, UploadsReportTheirProgress) {
  const std::string body(200 * 1024, 'u');
  std::vector<engine::HttpProgress> progress;
  HttpRequest req;
  req.method = "POST";
  req.url = server.url("/echo");
  req.headers = {{"Content-Type", "application/octet-stream"}};
  req.body = body;
  req.onProgress = [&](const engine::HttpProgress& p) { progress.push_back(p); };
  const auto r = send(req);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(engine::parseJson(r->body).value_or(engine::Json{}).value("body", "").size(), body.size());
  ASSERT_FALSE(progress.empty());
  // The final report must still carry the full upload count, 204800 bytes, although the answer has
  // come in by then.
  EXPECT_EQ(progress.back().uploaded, static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(progress.back().uploadTotal, static_cast<std::int64_t>(body.size()));
}

TEST_F(CurlHttpTest, FailedDownloadsLeaveNoFile) {
  // An earlier copy survives a failed download; a fresh name stays absent.
  ASSERT_TRUE(engine::writeFileAtomic(dir / "kept.bin", "old"));
  struct Case {
    std::string path;
    std::string name;
    bool transportError;
    int status;
  };
  // A broken transfer reports status 0 even though a status line had arrived, whereas a 404 is a
  // proper answer with its status. Neither may create the file, and kept.bin must keep its old
  // content.
  for (const Case& c : {Case{"/partial", "partial.bin", true, 0}, Case{"/status/404", "missing.bin", false, 404},
                        Case{"/partial", "kept.bin", true, 0}}) {
    HttpRequest req;
    req.url = server.url(c.path);
    req.downloadTo = dir / c.name;
    const auto r = send(req);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->isError, c.transportError) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    EXPECT_FALSE(r->file) << c.path;
  }
  EXPECT_EQ(filesInDir(), std::vector<std::string>{"kept.bin"});
  EXPECT_EQ(engine::readFile(dir / "kept.bin").value_or(""), "old");
}

TEST_F(CurlHttpTest, TimeOutOnTheLoopClockEndsTheRequestOnce) {
  int calls = 0;
  HttpResponse answer;
  HttpRequest req;
  req.url = server.url("/hang");
  req.timeoutMs = 500;
  req.downloadTo = dir / "slow.bin";
  http.request(req, [&](const HttpResponse& r) {
    ++calls;
    answer = r;
  });
  // Waits until the server holds the request, so the time-out strikes a transfer under way and not
  // one still connecting.
  ASSERT_TRUE(pump([&] { return server.hanging(); }));
  clock.set(499);
  loop.runFrame();
  EXPECT_EQ(calls, 0);
  // The limit is inclusive: at 499 the request is still open, at 500 it ends.
  clock.set(500);
  loop.runFrame();
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(answer.isError);
  EXPECT_EQ(answer.errorMessage, "timed out");
  server.release();
  // The server now sends its late answer; fifty more frames must not bring a second call.
  pump([] { return false; }, 50);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(filesInDir().empty());
  EXPECT_EQ(http.pending(), 0u);
}

TEST_F(CurlHttpTest, CancelledRequestsNeverCallBack) {
  bool cancelledCalled = false;
  HttpRequest hang;
  hang.url = server.url("/hang");
  hang.downloadTo = dir / "cancelled.bin";
  const auto hangId = http.request(hang, [&](const HttpResponse&) { cancelledCalled = true; });
  HttpRequest quick;
  quick.url = server.url("/status/200");
  const auto quickId = http.request(quick, [&](const HttpResponse&) { cancelledCalled = true; });
  // Cancelled before any frame has run, whereas the hanging request is cancelled once the server
  // has it. Both count as pending, so both return true.
  EXPECT_TRUE(http.cancel(quickId));
  ASSERT_TRUE(pump([&] { return server.hanging(); }));
  EXPECT_TRUE(http.cancel(hangId));
  // The id is already spent, so a second cancel finds nothing and says so.
  EXPECT_FALSE(http.cancel(hangId));
  server.release();

  // A later request gets through, so the cancelled ones had every chance to answer.
  HttpRequest after;
  after.url = server.url("/status/204");
  const auto r = send(after);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  EXPECT_FALSE(cancelledCalled);
  EXPECT_TRUE(filesInDir().empty());
}

TEST_F(CurlHttpTest, CancelFromAProgressCallbackLeavesNoFileAndNoAnswer) {
  // Loopback often ends the whole transfer within one frame: the last progress
  // report then comes just before the answer would.
  bool answered = false;
  int reports = 0;
  engine::RequestId id = 0;
  HttpRequest req;
  req.url = server.url("/file");
  req.downloadTo = dir / "big.bin";
  req.onProgress = [&](const engine::HttpProgress&) {
    ++reports;
    // Returns true even when all the data has arrived, because a request stays pending until its
    // answer is delivered. The lambda takes id by reference, since it is assigned only when
    // request() returns, which is before any report.
    EXPECT_TRUE(http.cancel(id));
  };
  id = http.request(req, [&](const HttpResponse&) { answered = true; });
  ASSERT_TRUE(pump([&] { return reports > 0; }));
  pump([] { return false; }, 50);
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(filesInDir().empty());
  EXPECT_EQ(http.pending(), 0u);
}

TEST_F(CurlHttpTest, CallbacksMayCancelAndStartRequests) {
  // Refused requests are answered together on the next frame: the first answer
  // cancels its sibling and starts another request.
  std::vector<std::string> seen;
  engine::RequestId second = 0;
  HttpRequest refused;
  refused.url = server.url("/echo");
  refused.headers = {{"Bad Name", "x"}};
  http.request(refused, [&](const HttpResponse&) {
    seen.push_back("a");
    // The sibling's refusal is already due in this frame, yet it can still be cancelled. If "b"
    // were delivered all the same, it would show up in seen.
    EXPECT_TRUE(http.cancel(second));
    HttpRequest c;
    c.url = server.url("/status/200");
    http.request(c, [&](const HttpResponse& r) { seen.push_back("c" + std::to_string(r.status)); });
  });
  second = http.request(refused, [&](const HttpResponse&) { seen.push_back("b"); });
  pump([&] { return seen.size() >= 2; });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "c200"}));
}

TEST_F(CurlHttpTest, AThrowingCallbackBecomesAnErrorEvent) {
  std::vector<std::string> errors;
  loop.unhandledError.add([&](const engine::ErrorEvent& e) {
    errors.push_back(e.message);
    return false;
  });
  int answered = 0;
  HttpRequest req;
  req.url = server.url("/status/200");
  http.request(req, [&](const HttpResponse&) {
    // Counted before the throw, so the pump below can see both answers whichever comes first. The
    // exception must become one error event and leave the other request untouched.
    ++answered;
    throw std::runtime_error("boom");
  });
  http.request(req, [&](const HttpResponse&) { ++answered; });
  ASSERT_TRUE(pump([&] { return answered == 2; }));
  EXPECT_EQ(errors, std::vector<std::string>{"boom"});
}

}  // namespace
