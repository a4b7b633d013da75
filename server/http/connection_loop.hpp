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
  int pollers = 4;                     // threads that wait on connections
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
  struct Poller;
  struct Job {
    Poller* poller;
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

  void poll(Poller& p);
  void accept(Poller& p);
  void readable(Poller& p, Connection& c);
  void parse(Poller& p, Connection& c);
  void startWrite(Poller& p, Connection& c, std::string bytes, bool close);
  void writable(Poller& p, Connection& c);
  void finishWrite(Poller& p, Connection& c);
  void closeConnection(Poller& p, int fd);
  void watch(Poller& p, Connection& c, std::uint32_t events);
  void collectDone(Poller& p);
  void setDeadline(Poller& p, Connection& c, std::int64_t atMs);
  void sweepDeadlines(Poller& p);
  void wake(Poller& p);
  void work();
  std::string serialise(const Response& response, bool close) const;

  LoopSettings settings_;
  Handler handler_;
  Refusal refusal_;
  std::shared_ptr<const Clock> clock_;
  int listenFd_ = -1;
  std::atomic<bool> stopping_{false}, running_{false};
  // Several threads wait on connections, each on its own; they share the listening socket.
  std::vector<std::unique_ptr<Poller>> pollers_;
  std::atomic<std::uint64_t> nextSerial_{1};
  std::atomic<std::size_t> open_{0};
  std::mutex clientsMutex_;
  std::unordered_map<std::string, std::size_t> perClient_;

  std::mutex jobsMutex_;
  std::condition_variable jobsReady_;
  std::deque<Job> jobs_;
  std::vector<std::thread> workers_;
};

}  // namespace backend
