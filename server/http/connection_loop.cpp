/*
 * Serves HTTP/1.1 over non-blocking sockets, split between threads that wait on epoll and a pool
 * of workers that run the handler. Bytes go from readable() to parse(), a whole request goes as a
 * Job to work(), and its serialised answer returns through the poller's done list and eventfd to
 * collectDone(), startWrite() and writable(). A connection stays with the poller that accepted it,
 * so its state needs no lock; the job queue, the done lists and the counts per client are shared
 * and have their own mutexes. Call bind() before run(), which blocks until stop().
 */
#include "http/connection_loop.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace backend {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// After a refusal the rest of the request is read and dropped for a moment, so that the
// client sees the answer instead of a reset; bounded so that nobody can keep it busy.
constexpr std::size_t kMaxDrainBytes = 1 << 20;
constexpr std::int64_t kDrainMs = 2000;
constexpr int kWaitMs = 100;

const char* reasonFor(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

// The address is without its port, so that connections of one host add up under one key in
// perClient_. A family other than IPv4 or IPv6 gives an empty text.
std::string addressOf(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  return text;
}

}  // namespace

struct ConnectionLoop::Connection {
  // Reading goes to Working with a whole request, then to Writing, then back to Reading or, when
  // the connection is to end, to Draining. A refused request goes from Reading straight to
  // Writing.
  enum class Phase { Reading, Working, Writing, Draining };
  int fd = -1;
  // The kernel reuses descriptor numbers, while each connection gets its own serial. If fd 20
  // closes with serial 5 and a new client gets fd 20 with serial 9, the late answer for serial 5
  // finds no match and is dropped.
  std::uint64_t serial = 0;
  std::string address;
  Phase phase = Phase::Reading;
  std::string in, out;
  std::size_t sent = 0;
  RequestParser parser;
  std::int64_t deadlineMs = 0;
  bool requestStarted = false, continueSent = false, closeAfterWrite = false, peerShut = false;
  std::size_t drained = 0;
  // Shared with the Peer in the job, so that a worker can still read it after the Connection is
  // destroyed.
  std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);

  explicit Connection(RequestLimits limits) : parser(limits) {}
};

// One waiting thread's connections; only that thread touches them.
struct ConnectionLoop::Poller {
  int epollFd = -1, wakeFd = -1;
  std::thread thread;
  std::unordered_map<int, std::unique_ptr<Connection>> connections;
  std::int64_t nextDueMs = INT64_MAX;  // no deadline of an open connection comes before
  std::mutex doneMutex;
  std::vector<Done> done;
};

ConnectionLoop::ConnectionLoop(LoopSettings settings, Handler handler, Refusal refusal,
                               std::shared_ptr<const Clock> clock)
    : settings_(settings), handler_(std::move(handler)), refusal_(std::move(refusal)), clock_(std::move(clock)) {
  // Each connection is a file: stay well below what the process may open.
  rlimit files{};
  // With a limit of 1024 files at most 960 connections are taken; the 64 left over serve for the
  // listening socket, the epoll and event descriptors and whatever else the process opens.
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur > 128)
    settings_.maxConnections = std::min<std::size_t>(settings_.maxConnections, files.rlim_cur - 64);
}

ConnectionLoop::~ConnectionLoop() {
  for (auto& p : pollers_) {
    for (auto& [fd, connection] : p->connections) ::close(fd);
    for (int fd : {p->epollFd, p->wakeFd})
      if (fd >= 0) ::close(fd);
  }
  if (listenFd_ >= 0) ::close(listenFd_);
}

int ConnectionLoop::bind(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1024) == 0)
      listenFd_ = fd;
    else
      ::close(fd);
  }
  ::freeaddrinfo(found);
  if (listenFd_ < 0) return -1;
  // Port 0 lets the system choose one, so the real port is asked back from the socket.
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &size);
  for (int i = 0; i < std::max(1, settings_.pollers); ++i) {
    auto p = std::make_unique<Poller>();
    p->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    p->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (p->epollFd < 0 || p->wakeFd < 0) return -1;
    // Exclusive: a new connection wakes one waiting thread, not all of them.
    epoll_event listenEvent{EPOLLIN | EPOLLEXCLUSIVE, {}};
    listenEvent.data.fd = listenFd_;
    epoll_event wakeEvent{EPOLLIN, {}};
    wakeEvent.data.fd = p->wakeFd;
    ::epoll_ctl(p->epollFd, EPOLL_CTL_ADD, listenFd_, &listenEvent);
    ::epoll_ctl(p->epollFd, EPOLL_CTL_ADD, p->wakeFd, &wakeEvent);
    pollers_.push_back(std::move(p));
  }
  return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

void ConnectionLoop::wake(Poller& p) {
  // The eventfd adds up its writes, so several wakes before a read show as one event;
  // collectDone() therefore takes the whole list.
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(p.wakeFd, &one, sizeof one);
}

void ConnectionLoop::stop() {
  // The flag is set before the wakes, so a woken poller finds it when it tests its loop. Nothing
  // clears it: a later run() ends at once.
  stopping_.store(true);
  for (auto& p : pollers_) wake(*p);
}

void ConnectionLoop::run() {
  if (pollers_.empty()) return;
  for (int i = 0; i < settings_.workers; ++i) workers_.emplace_back([this] { work(); });
  running_.store(true);
  for (size_t i = 1; i < pollers_.size(); ++i) pollers_[i]->thread = std::thread([this, i] { poll(*pollers_[i]); });
  poll(*pollers_[0]);
  for (size_t i = 1; i < pollers_.size(); ++i) pollers_[i]->thread.join();
  running_.store(false);
  {
    // Jobs not yet begun are dropped. Taking the mutex also matters for the notify below: a worker
    // that tested the flag before stop() is by now really waiting, and cannot miss it.
    std::lock_guard lock(jobsMutex_);
    jobs_.clear();
  }
  jobsReady_.notify_all();
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  for (auto& p : pollers_) {
    for (auto& [fd, connection] : p->connections) ::close(fd);
    p->connections.clear();
  }
  perClient_.clear();
}

void ConnectionLoop::poll(Poller& p) {
  std::vector<epoll_event> events(256);
  while (!stopping_.load()) {
    const int n = ::epoll_wait(p.epollFd, events.data(), static_cast<int>(events.size()), kWaitMs);
    for (int i = 0; i < n; ++i) {
      const int fd = events[static_cast<size_t>(i)].data.fd;
      const std::uint32_t what = events[static_cast<size_t>(i)].events;
      if (fd == listenFd_) {
        accept(p);
        continue;
      }
      if (fd == p.wakeFd) {
        // The counter is read before the list is taken: an answer added after that has its own
        // wake and raises a new event. In the other order it could lie there unnoticed.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read(p.wakeFd, &count, sizeof count);
        collectDone(p);
        continue;
      }
      const auto it = p.connections.find(fd);
      // An earlier event of the same batch, such as the wake, may have closed this connection.
      if (it == p.connections.end()) continue;
      Connection& c = *it->second;
      if (c.phase == Connection::Phase::Working) {
        // Reset or gone while its request waits: the handler may skip it; nothing is written back.
        if (what & (EPOLLHUP | EPOLLERR)) {
          c.gone->store(true);
          closeConnection(p, fd);
        } else if (what & EPOLLRDHUP) {
          c.peerShut = true;  // a half-close: answered, then closed
        }
        continue;
      }
      // A hang-up with input still waiting goes on to readable(), so the last bytes are not lost.
      if ((what & EPOLLERR) || ((what & EPOLLHUP) && !(what & EPOLLIN))) {
        closeConnection(p, fd);
        continue;
      }
      if (c.phase == Connection::Phase::Writing && (what & EPOLLOUT))
        writable(p, c);
      else if (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP))
        readable(p, c);
    }
    sweepDeadlines(p);
  }
}

void ConnectionLoop::accept(Poller& p) {
  while (true) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string client = addressOf(address);
    {
      // Test and count happen under one lock, or two pollers could both take the last place.
      std::lock_guard lock(clientsMutex_);
      std::size_t& mine = perClient_[client];
      // One client may not take the server's connections from the others.
      if (open_.load() >= settings_.maxConnections || mine >= settings_.maxConnectionsPerClient) {
        // The lookup made an entry of zero; without this a refused address would stay in the map.
        if (mine == 0) perClient_.erase(client);
        ::close(fd);
        continue;
      }
      ++mine;
      ++open_;
    }
    int yes = 1;
    // Without no-delay every answer waits for the peer's delayed acknowledgement.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto c = std::make_unique<Connection>(settings_.limits);
    c->fd = fd;
    c->serial = nextSerial_++;
    c->address = std::move(client);
    setDeadline(p, *c, clock_->nowMs() + settings_.keepAliveMs);
    p.connections.emplace(fd, std::move(c));
    epoll_event event{EPOLLIN | EPOLLRDHUP, {}};
    event.data.fd = fd;
    ::epoll_ctl(p.epollFd, EPOLL_CTL_ADD, fd, &event);
  }
}

void ConnectionLoop::watch(Poller& p, Connection& c, std::uint32_t events) {
  epoll_event event{events, {}};
  event.data.fd = c.fd;
  ::epoll_ctl(p.epollFd, EPOLL_CTL_MOD, c.fd, &event);
}

void ConnectionLoop::readable(Poller& p, Connection& c) {
  const int fd = c.fd;
  char buffer[kReadChunk];
  // One read of at most 64 KiB per event, so a fast sender cannot hold up the others; epoll is
  // level-triggered here and reports the rest again.
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closeConnection(p, fd);
    return;
  }
  if (n == 0) {
    // The peer sends no more: a request already whole is still answered.
    if (c.phase == Connection::Phase::Reading && !c.in.empty()) {
      c.peerShut = true;
      parse(p, c);
      // The count comes first: if parse() closed the connection, c no longer exists. A connection
      // still in Reading has only part of a request, which can no longer be completed.
      if (p.connections.count(fd) && c.phase == Connection::Phase::Reading) closeConnection(p, fd);
      return;
    }
    closeConnection(p, fd);
    return;
  }
  if (c.phase == Connection::Phase::Draining) {
    c.drained += static_cast<std::size_t>(n);
    if (c.drained > kMaxDrainBytes) closeConnection(p, fd);
    return;
  }
  c.in.append(buffer, static_cast<std::size_t>(n));
  parse(p, c);
}

void ConnectionLoop::parse(Poller& p, Connection& c) {
  // finishWrite() calls this with a buffer that may be empty; then no request has begun and the
  // idle deadline stays.
  if (c.phase != Connection::Phase::Reading || c.in.empty()) return;
  if (!c.requestStarted) {
    c.requestStarted = true;
    // From its first byte a request has a bounded time to arrive whole, however it trickles.
    setDeadline(p, c, clock_->nowMs() + settings_.requestMs);
  }
  const auto state = c.parser.feed(c.in);
  if (state == RequestParser::State::Failed) {
    // After a failed parse nothing tells where a next request would begin, so the buffered bytes
    // go and the connection ends with the answer.
    c.in.clear();
    startWrite(p, c, serialise(refusal_(c.parser.failureStatus()), true), true);
    return;
  }
  if (state != RequestParser::State::Done) {
    // The client holds its body back until told to go on. The flag keeps this to one interim
    // answer per request, since parse() runs again with each piece.
    if (c.parser.headDone() && c.parser.request().expectsContinue && !c.continueSent) {
      c.continueSent = true;
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      [[maybe_unused]] const auto sent = ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
    }
    if (c.peerShut) closeConnection(p, c.fd);
    return;
  }
  c.phase = Connection::Phase::Working;
  // Only a hang-up is watched while the request is handled: the next request waits unread.
  watch(p, c, EPOLLRDHUP | EPOLLET);
  // The job carries the fd, the serial and a shared flag, not a pointer to the Connection, which
  // may be destroyed while the job waits.
  Job job{&p, c.fd, c.serial, std::move(c.parser.request()), Peer{c.address, c.gone}};
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(std::move(job));
  }
  jobsReady_.notify_one();
}

void ConnectionLoop::work() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(jobsMutex_);
      jobsReady_.wait(lock, [&] { return !jobs_.empty() || stopping_.load(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Response response;
    try {
      response = handler_(job.request, job.peer);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vantrel-server: request failed: %s\n", e.what());
      response = refusal_(500);
    }
    const bool close = !job.request.keepAlive;
    Done done{job.fd, job.serial, serialise(response, close), close};
    {
      std::lock_guard lock(job.poller->doneMutex);
      job.poller->done.push_back(std::move(done));
    }
    wake(*job.poller);
  }
}

void ConnectionLoop::collectDone(Poller& p) {
  std::vector<Done> done;
  {
    std::lock_guard lock(p.doneMutex);
    done.swap(p.done);
  }
  for (Done& d : done) {
    const auto it = p.connections.find(d.fd);
    if (it == p.connections.end() || it->second->serial != d.serial) continue;  // closed meanwhile
    Connection& c = *it->second;
    startWrite(p, c, std::move(d.bytes), d.close || c.peerShut);
  }
}

void ConnectionLoop::startWrite(Poller& p, Connection& c, std::string bytes, bool close) {
  c.phase = Connection::Phase::Writing;
  c.out = std::move(bytes);
  c.sent = 0;
  c.closeAfterWrite = close;
  setDeadline(p, c, clock_->nowMs() + settings_.writeMs);
  // Sending is tried at once, and epoll is asked only when the socket is full. The call may end in
  // closeConnection(), so callers must not use c afterwards.
  writable(p, c);
}

void ConnectionLoop::writable(Poller& p, Connection& c) {
  while (c.sent < c.out.size()) {
    const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Only writing is watched: a half-closed peer still reads its answer.
        watch(p, c, EPOLLOUT);
        return;
      }
      if (errno == EINTR) continue;
      closeConnection(p, c.fd);
      return;
    }
    c.sent += static_cast<std::size_t>(n);
  }
  finishWrite(p, c);
}

void ConnectionLoop::finishWrite(Poller& p, Connection& c) {
  c.out.clear();
  c.out.shrink_to_fit();
  if (c.closeAfterWrite) {
    if (c.peerShut) return closeConnection(p, c.fd);
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Connection::Phase::Draining;
    setDeadline(p, c, clock_->nowMs() + kDrainMs);
    watch(p, c, EPOLLIN | EPOLLRDHUP);
    return;
  }
  // c.in is kept, since it may already hold the next request; the parser and the flags must be
  // fresh before parse() looks at it.
  c.phase = Connection::Phase::Reading;
  c.parser.reset();
  c.requestStarted = false;
  c.continueSent = false;
  setDeadline(p, c, clock_->nowMs() + settings_.keepAliveMs);
  watch(p, c, EPOLLIN | EPOLLRDHUP);
  // A request sent behind the last one is already here.
  parse(p, c);
}

// Destroys the Connection, so references to it are dead afterwards. An fd that is not in the map
// is ignored, which keeps the counts from going down twice.
void ConnectionLoop::closeConnection(Poller& p, int fd) {
  const auto it = p.connections.find(fd);
  if (it == p.connections.end()) return;
  it->second->gone->store(true);
  {
    std::lock_guard lock(clientsMutex_);
    const auto client = perClient_.find(it->second->address);
    if (client != perClient_.end() && --client->second == 0) perClient_.erase(client);
    --open_;
  }
  ::epoll_ctl(p.epollFd, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  p.connections.erase(it);
}

void ConnectionLoop::setDeadline(Poller& p, Connection& c, std::int64_t atMs) {
  c.deadlineMs = atMs;
  // Only ever lowered here. A connection opened at 0 is due at 15000; its request begins at 1000
  // and moves that to 31000, while nextDueMs stays 15000. The sweep then closes nothing and sets
  // 31000. Too early costs one pass, too late would miss a deadline.
  p.nextDueMs = std::min(p.nextDueMs, atMs);
}

void ConnectionLoop::sweepDeadlines(Poller& p) {
  const std::int64_t now = clock_->nowMs();
  if (now < p.nextDueMs) return;
  std::vector<int> late;
  p.nextDueMs = INT64_MAX;
  for (const auto& [fd, c] : p.connections) {
    // No deadline runs while a handler works; startWrite() sets a new one with the answer.
    if (c->phase == Connection::Phase::Working) continue;
    if (now >= c->deadlineMs)
      late.push_back(fd);
    else
      p.nextDueMs = std::min(p.nextDueMs, c->deadlineMs);
  }
  // Closed after the loop, because closing erases from the map being walked.
  for (const int fd : late) closeConnection(p, fd);
}

std::string ConnectionLoop::serialise(const Response& response, bool close) const {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonFor(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  if (!response.headOnly) out += response.body;
  return out;
}

}  // namespace backend
