#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http/request_parser.hpp"
#include "util/clock.hpp"

namespace backend {

struct LoopSettings {
  RequestLimits limits;
  int workers = 16;                    // requests handled at once
  std::size_t maxConnections = 10000;  // open at once, of all clients
  std::size_t maxConnectionsPerClient = 256;
  std::int64_t requestMs = 30000;    // from a request's first byte to its last
  std::int64_t keepAliveMs = 15000;  // idle between requests
  std::int64_t writeMs = 60000;      // to send an answer
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool headOnly = false;  // answer to HEAD: the length of the body, not the body
};

// What a handler knows of the connection its request came on.
struct Peer {
  std::string address;
  // Set once the connection is reset or gone, while its request waits or runs.
  std::shared_ptr<const std::atomic<bool>> gone;
};

// One thread waits on every connection (epoll) and reads requests as they come, within the
// limits and the deadlines; whole requests go to a pool of workers, so an idle or slow
// connection holds no worker. Answers are written back by the waiting thread.
class ConnectionLoop {
 public:
  using Handler = std::function<Response(ParsedRequest&, const Peer&)>;
  // The answer for a request refused while it was read (400, 413, 431, 501, 505).
  using Refusal = std::function<Response(int status)>;

  ConnectionLoop(LoopSettings settings, Handler handler, Refusal refusal, std::shared_ptr<const Clock> clock);
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;
  ConnectionLoop& operator=(const ConnectionLoop&) = delete;

  // Binds and listens; the bound port, or -1.
  int bind(const std::string& host, int port);
  // Serves until stop(); starts and ends the workers.
  void run();
  void stop();
  bool running() const { return running_.load(); }

 private:
  struct Connection;
  struct Job {
    int fd;
    std::uint64_t serial;
    ParsedRequest request;
    Peer peer;
  };
  struct Done {
    int fd;
    std::uint64_t serial;
    std::string bytes;
    bool close;
  };

  void accept();
  void readable(Connection& c);
  void parse(Connection& c);
  void startWrite(Connection& c, std::string bytes, bool close);
  void writable(Connection& c);
  void finishWrite(Connection& c);
  void closeConnection(int fd);
  void watch(Connection& c, std::uint32_t events);
  void collectDone();
  void setDeadline(Connection& c, std::int64_t atMs);
  void sweepDeadlines();
  void work();
  std::string serialise(const Response& response, bool close) const;

  LoopSettings settings_;
  Handler handler_;
  Refusal refusal_;
  std::shared_ptr<const Clock> clock_;
  int listenFd_ = -1, epollFd_ = -1, wakeFd_ = -1;
  std::atomic<bool> stopping_{false}, running_{false};
  std::uint64_t nextSerial_ = 1;
  std::int64_t nextDueMs_ = INT64_MAX;  // no deadline of an open connection comes before
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  std::unordered_map<std::string, std::size_t> perClient_;

  std::mutex jobsMutex_;
  std::condition_variable jobsReady_;
  std::deque<Job> jobs_;
  std::mutex doneMutex_;
  std::vector<Done> done_;
  std::vector<std::thread> workers_;
};

}  // namespace backend
