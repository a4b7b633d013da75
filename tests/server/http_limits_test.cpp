// Raw loopback connections against the HTTP front: framing and size limits checked while a
// request is read, slow and idle connections that hold no worker, the cap per client address
// and the deadlines (on the connections' own clock).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "server_fixture.hpp"

namespace backend::testing {
namespace {

// A plain TCP connection; every read gives up after 10 s, so a fault fails instead of hanging.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  void shutdownWrites() { ::shutdown(fd_, SHUT_WR); }

  // One answer: the status (0 when the connection ended or timed out first) and the body.
  struct Answer {
    int status = 0;
    std::string head, body;
  };
  Answer readAnswer() {
    Answer answer;
    while (true) {
      const size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        answer.head = buffer_.substr(0, end);
        buffer_.erase(0, end + 4);
        if (answer.head.rfind("HTTP/1.1 100", 0) == 0) continue;  // interim answer
        break;
      }
      if (!fill()) return answer;
    }
    answer.status = std::stoi(answer.head.substr(9, 3));
    const size_t at = answer.head.find("Content-Length: ");
    const size_t length = at == std::string::npos ? 0 : std::stoul(answer.head.substr(at + 16));
    while (buffer_.size() < length)
      if (!fill()) return Answer{};
    answer.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return answer;
  }
  // Whether the server ends the connection (rather than the read timing out).
  bool endedByServer() {
    char byte;
    while (true) {
      const ssize_t n = ::recv(fd_, &byte, 1, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;
    }
  }
  // The interim "100 Continue" when it came.
  bool readContinue() {
    while (buffer_.find("\r\n\r\n") == std::string::npos)
      if (!fill()) return false;
    const bool interim = buffer_.rfind("HTTP/1.1 100 Continue\r\n\r\n", 0) == 0;
    if (interim) buffer_.erase(0, buffer_.find("\r\n\r\n") + 4);
    return interim;
  }

 private:
  bool fill() {
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

std::string chunked(const std::string& body, size_t piece) {
  std::string out;
  for (size_t at = 0; at < body.size(); at += piece) {
    const std::string part = body.substr(at, piece);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    out += size + part + "\r\n";
  }
  return out;
}

class HttpLimitsTest : public ServerTest {
 protected:
  static constexpr int kPerClient = 48;
  void configure(Settings& settings) override {
    settings.maxBodyBytes = 64 * 1024;
    settings.workers = 4;
    settings.connectionsPerClient = kPerClient;
    settings.requestSeconds = 30;
    settings.keepAliveSeconds = 15;
    // One waiting thread: an answer on one connection then shows that the server has read what
    // was sent before it on the others.
    settings.connectionThreads = 1;
  }
  std::string keys() const {
    return "X-Parse-Application-Id: vantrel-dev-app-id\r\nX-Parse-REST-API-Key: vantrel-dev-rest-key\r\n";
  }
  std::string hello(const std::string& extra = {}) const {
    return "POST /parse/functions/hello HTTP/1.1\r\nHost: x\r\n" + keys() + extra + "Content-Length: 2\r\n\r\n{}";
  }
  // A normal request on its own connection is answered.
  void expectServing() {
    RawConnection c(port_);
    ASSERT_TRUE(c.send(hello()));
    EXPECT_EQ(c.readAnswer().status, 200);
  }
};

TEST_F(HttpLimitsTest, RequestsAreRefusedAsSoonAsTheirBytesShowIt) {
  const std::string post = "POST /parse/users HTTP/1.1\r\nHost: x\r\n" + keys();
  std::string thousandHeaders;
  for (int i = 0; i < 1000; ++i) thousandHeaders += "X-Filler-" + std::to_string(i) + ": a\r\n";
  struct Case {
    const char* name;
    std::string bytes;  // sent without the rest of the request: no answer may wait for more
    int status;
    int code;
  };
  const Case cases[] = {
      {"chunked body past the limit, unfinished",
       post + "Transfer-Encoding: chunked\r\n\r\n" +
           chunked("{\"displayName\": \"" + std::string(96 * 1024, 'd'), 8192),
       413, 116},
      {"one chunk declared past the limit", post + "Transfer-Encoding: chunked\r\n\r\n5000000\r\nabc", 413, 116},
      {"declared length past the limit", post + "Content-Length: 100000000\r\n\r\n{\"a\":", 413, 116},
      {"a thousand headers", post + thousandHeaders + "\r\n", 431, 116},
      {"a head past its size", post + "X-Long: " + std::string(200 * 1024, 'h'), 431, 116},
      {"length not a number", post + "Content-Length: ten\r\n\r\n", 400, 107},
      {"length with a sign", post + "Content-Length: +2\r\n\r\n{}", 400, 107},
      {"two lengths that differ", post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400, 107},
      {"a list of lengths that differ", post + "Content-Length: 2, 3\r\n\r\n{}", 400, 107},
      {"length beside a transfer coding", post + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", 400, 107},
      {"a transfer coding other than chunked", post + "Transfer-Encoding: gzip\r\n\r\n", 501, 1},
      {"a chunk size not in hex", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400, 107},
      {"a request line without a version", "GET /parse/users\r\n\r\n", 400, 107},
      {"a header without a colon", "GET /parse/users HTTP/1.1\r\nNoColon\r\n\r\n", 400, 107},
  };
  for (const Case& c : cases) {
    RawConnection connection(port_);
    ASSERT_TRUE(connection.send(c.bytes)) << c.name;
    const auto answer = connection.readAnswer();
    EXPECT_EQ(answer.status, c.status) << c.name;
    if (answer.status == 0) continue;
    EXPECT_EQ(Value::parse(answer.body, nullptr, false)["code"], c.code) << c.name << ": " << answer.body;
    EXPECT_NE(answer.head.find("Connection: close"), std::string::npos) << c.name;
  }
  expectServing();
  EXPECT_EQ(get("/users", {{"count", "1"}, {"limit", "0"}}).body["count"], 0) << "nothing was stored";
}

TEST_F(HttpLimitsTest, BodiesWithinTheLimitArriveHoweverFramed) {
  const std::string body = Value{{"username", "ann"}, {"password", "pw"}, {"displayName", "Ann"}}.dump();
  const std::string head = "POST /parse/users HTTP/1.1\r\nHost: x\r\n" + keys();
  RawConnection c(port_);
  // Chunks with an extension and a trailer, then, on the same connection, a waited-for body.
  ASSERT_TRUE(c.send(head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(body, 7).insert(1, ";ext=1") +
                     "0\r\nX-Trailer: t\r\n\r\n"));
  const auto created = c.readAnswer();
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string bob = Value{{"username", "bob"}, {"password", "pw"}}.dump();
  ASSERT_TRUE(c.send(head + "Expect: 100-continue\r\nContent-Length: " + std::to_string(bob.size()) + "\r\n\r\n"));
  ASSERT_TRUE(c.readContinue());
  ASSERT_TRUE(c.send(bob));
  EXPECT_EQ(c.readAnswer().status, 201);
  // Two requests sent at once are answered in turn; equal lengths repeated are one length.
  ASSERT_TRUE(c.send(hello("Content-Length: 2\r\n") + hello()));
  EXPECT_EQ(c.readAnswer().status, 200);
  EXPECT_EQ(c.readAnswer().status, 200);
  EXPECT_EQ(get("/login", {{"username", "ann"}, {"password", "pw"}}).body["displayName"], "Ann");
  // A POST with neither a body nor a length (as curl -X POST sends it) has an empty body: it
  // is answered without waiting for bytes, and the next request is read as a request.
  const std::string bare = "POST /parse/functions/hello HTTP/1.1\r\nHost: x\r\n" + keys() + "\r\n";
  ASSERT_TRUE(c.send(bare + hello()));
  EXPECT_EQ(c.readAnswer().status, 200);
  EXPECT_EQ(c.readAnswer().status, 200);
}

TEST_F(HttpLimitsTest, ARequestFollowedByAHalfCloseIsAnswered) {
  RawConnection c(port_);
  ASSERT_TRUE(c.send(hello()));
  c.shutdownWrites();
  const auto answer = c.readAnswer();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(Value::parse(answer.body, nullptr, false)["result"].is_null(), false);
  EXPECT_TRUE(c.endedByServer());
}

// Far more idle and trickling connections than workers: a normal request is still answered.
TEST_F(HttpLimitsTest, IdleAndSlowConnectionsHoldNoWorker) {
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < kPerClient - 8; ++i) {
    held.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(held.back()->connected());
    if (i % 3 == 1) held.back()->send("GET /parse/users/me HTTP/1.1\r\nHost: x\r\n");  // a head, unfinished
    if (i % 3 == 2) held.back()->send("POST /parse/users HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"a");
  }
  for (int round = 0; round < 3; ++round) expectServing();
  // The slow ones may still finish and are answered.
  ASSERT_TRUE(held[1]->send(keys() + "\r\n"));
  EXPECT_EQ(held[1]->readAnswer().status, 400);  // no session token: 209
}

TEST_F(HttpLimitsTest, OneClientAddressHasABoundedNumberOfConnections) {
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < kPerClient + 10; ++i) held.push_back(std::make_unique<RawConnection>(port_));
  int answered = 0, refused = 0;
  for (auto& c : held) {
    if (c->send(hello()) && c->readAnswer().status == 200)
      ++answered;
    else
      ++refused;
  }
  EXPECT_LE(answered, kPerClient);
  EXPECT_GE(refused, 10);
  held.clear();
  // Closed connections give their places back (once the server has read that they closed).
  int served = 0;
  for (int attempt = 0; attempt < 200 && served < 3; ++attempt) {
    RawConnection c(port_);
    if (c.send(hello()) && c.readAnswer().status == 200) ++served;
  }
  EXPECT_EQ(served, 3);
}

TEST_F(HttpLimitsTest, SlowRequestsAndIdleConnectionsMeetTheirDeadlines) {
  struct Case {
    const char* name;
    std::string sent;
    bool answerFirst;  // a whole request, answered, then left idle
    std::int64_t waitMs;
  };
  const Case cases[] = {
      {"a head that trickles", "GET /parse/users/me HTTP/1.1\r\nHost: x\r\nX-Slow: a", false, 30001},
      {"a body that trickles", "POST /parse/users HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"a", false, 30001},
      {"a chunked body that trickles", "POST /parse/users HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", false,
       30001},
      {"nothing at all", "", false, 15001},
      {"idle after an answer", hello(), true, 15001},
  };
  for (const Case& c : cases) {
    RawConnection connection(port_);
    ASSERT_TRUE(connection.send(c.sent)) << c.name;
    if (c.answerFirst) {
      ASSERT_EQ(connection.readAnswer().status, 200) << c.name;
    }
    // Within the deadline, finishing still works: checked on a twin connection.
    RawConnection twin(port_);
    ASSERT_TRUE(twin.send(hello().substr(0, 20)));
    // Answered after the bytes above were sent: the server has taken them in before time moves.
    expectServing();
    connectionClock_->advance(c.waitMs - 2);
    ASSERT_TRUE(twin.send(hello().substr(20)));
    EXPECT_EQ(twin.readAnswer().status, 200) << c.name;
    connectionClock_->advance(2);
    EXPECT_TRUE(connection.endedByServer()) << c.name;
  }
  expectServing();
}

}  // namespace
}  // namespace backend::testing
