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
  enum class Phase { Reading, Working, Writing, Draining };
  int fd = -1;
  std::uint64_t serial = 0;
  std::string address;
  Phase phase = Phase::Reading;
  std::string in, out;
  std::size_t sent = 0;
  RequestParser parser;
  std::int64_t deadlineMs = 0;
  bool requestStarted = false, continueSent = false, closeAfterWrite = false, peerShut = false;
  std::size_t drained = 0;
  std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);

  explicit Connection(RequestLimits limits) : parser(limits) {}
};

ConnectionLoop::ConnectionLoop(LoopSettings settings, Handler handler, Refusal refusal,
                               std::shared_ptr<const Clock> clock)
    : settings_(settings), handler_(std::move(handler)), refusal_(std::move(refusal)), clock_(std::move(clock)) {
  // Each connection is a file: stay well below what the process may open.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur > 128)
    settings_.maxConnections = std::min<std::size_t>(settings_.maxConnections, files.rlim_cur - 64);
}

ConnectionLoop::~ConnectionLoop() {
  for (auto& [fd, connection] : connections_) ::close(fd);
  for (int fd : {listenFd_, epollFd_, wakeFd_})
    if (fd >= 0) ::close(fd);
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
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &size);
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epollFd_ < 0 || wakeFd_ < 0) return -1;
  epoll_event listenEvent{EPOLLIN, {}};
  listenEvent.data.fd = listenFd_;
  epoll_event wakeEvent{EPOLLIN, {}};
  wakeEvent.data.fd = wakeFd_;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &listenEvent);
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wakeEvent);
  return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

void ConnectionLoop::stop() {
  stopping_.store(true);
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
  }
}

void ConnectionLoop::run() {
  if (epollFd_ < 0) return;
  for (int i = 0; i < settings_.workers; ++i) workers_.emplace_back([this] { work(); });
  running_.store(true);
  std::vector<epoll_event> events(256);
  while (!stopping_.load()) {
    const int n = ::epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), kWaitMs);
    for (int i = 0; i < n; ++i) {
      const int fd = events[static_cast<size_t>(i)].data.fd;
      const std::uint32_t what = events[static_cast<size_t>(i)].events;
      if (fd == listenFd_) {
        accept();
        continue;
      }
      if (fd == wakeFd_) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read(wakeFd_, &count, sizeof count);
        collectDone();
        continue;
      }
      const auto it = connections_.find(fd);
      if (it == connections_.end()) continue;
      Connection& c = *it->second;
      if (c.phase == Connection::Phase::Working) {
        // Reset or gone while its request waits: the handler may skip it; nothing is written back.
        if (what & (EPOLLHUP | EPOLLERR)) {
          c.gone->store(true);
          closeConnection(fd);
        } else if (what & EPOLLRDHUP) {
          c.peerShut = true;  // a half-close: answered, then closed
        }
        continue;
      }
      if ((what & EPOLLERR) || ((what & EPOLLHUP) && !(what & EPOLLIN))) {
        closeConnection(fd);
        continue;
      }
      if (c.phase == Connection::Phase::Writing && (what & EPOLLOUT))
        writable(c);
      else if (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP))
        readable(c);
    }
    sweepDeadlines();
  }
  running_.store(false);
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.clear();
  }
  jobsReady_.notify_all();
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  for (auto& [fd, connection] : connections_) ::close(fd);
  connections_.clear();
  perClient_.clear();
}

void ConnectionLoop::accept() {
  while (true) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string client = addressOf(address);
    std::size_t& mine = perClient_[client];
    // One client may not take the server's connections from the others.
    if (connections_.size() >= settings_.maxConnections || mine >= settings_.maxConnectionsPerClient) {
      if (mine == 0) perClient_.erase(client);
      ::close(fd);
      continue;
    }
    ++mine;
    int yes = 1;
    // Without no-delay every answer waits for the peer's delayed acknowledgement.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto c = std::make_unique<Connection>(settings_.limits);
    c->fd = fd;
    c->serial = nextSerial_++;
    c->address = std::move(client);
    setDeadline(*c, clock_->nowMs() + settings_.keepAliveMs);
    connections_.emplace(fd, std::move(c));
    epoll_event event{EPOLLIN | EPOLLRDHUP, {}};
    event.data.fd = fd;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
  }
}

void ConnectionLoop::watch(Connection& c, std::uint32_t events) {
  epoll_event event{events, {}};
  event.data.fd = c.fd;
  ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &event);
}

void ConnectionLoop::readable(Connection& c) {
  const int fd = c.fd;
  char buffer[kReadChunk];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closeConnection(fd);
    return;
  }
  if (n == 0) {
    // The peer sends no more: a request already whole is still answered.
    if (c.phase == Connection::Phase::Reading && !c.in.empty()) {
      c.peerShut = true;
      parse(c);
      if (connections_.count(fd) && c.phase == Connection::Phase::Reading) closeConnection(fd);
      return;
    }
    closeConnection(fd);
    return;
  }
  if (c.phase == Connection::Phase::Draining) {
    c.drained += static_cast<std::size_t>(n);
    if (c.drained > kMaxDrainBytes) closeConnection(fd);
    return;
  }
  c.in.append(buffer, static_cast<std::size_t>(n));
  parse(c);
}

void ConnectionLoop::parse(Connection& c) {
  if (c.phase != Connection::Phase::Reading || c.in.empty()) return;
  if (!c.requestStarted) {
    c.requestStarted = true;
    // From its first byte a request has a bounded time to arrive whole, however it trickles.
    setDeadline(c, clock_->nowMs() + settings_.requestMs);
  }
  const auto state = c.parser.feed(c.in);
  if (state == RequestParser::State::Failed) {
    c.in.clear();
    startWrite(c, serialise(refusal_(c.parser.failureStatus()), true), true);
    return;
  }
  if (state != RequestParser::State::Done) {
    if (c.parser.headDone() && c.parser.request().expectsContinue && !c.continueSent) {
      c.continueSent = true;
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      [[maybe_unused]] const auto sent = ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
    }
    if (c.peerShut) closeConnection(c.fd);
    return;
  }
  c.phase = Connection::Phase::Working;
  // Only a hang-up is watched while the request is handled: the next request waits unread.
  watch(c, EPOLLRDHUP | EPOLLET);
  Job job{c.fd, c.serial, std::move(c.parser.request()), Peer{c.address, c.gone}};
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
      std::lock_guard lock(doneMutex_);
      done_.push_back(std::move(done));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
  }
}

void ConnectionLoop::collectDone() {
  std::vector<Done> done;
  {
    std::lock_guard lock(doneMutex_);
    done.swap(done_);
  }
  for (Done& d : done) {
    const auto it = connections_.find(d.fd);
    if (it == connections_.end() || it->second->serial != d.serial) continue;  // closed meanwhile
    Connection& c = *it->second;
    startWrite(c, std::move(d.bytes), d.close || c.peerShut);
  }
}

void ConnectionLoop::startWrite(Connection& c, std::string bytes, bool close) {
  c.phase = Connection::Phase::Writing;
  c.out = std::move(bytes);
  c.sent = 0;
  c.closeAfterWrite = close;
  setDeadline(c, clock_->nowMs() + settings_.writeMs);
  writable(c);
}

void ConnectionLoop::writable(Connection& c) {
  while (c.sent < c.out.size()) {
    const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Only writing is watched: a half-closed peer still reads its answer.
        watch(c, EPOLLOUT);
        return;
      }
      if (errno == EINTR) continue;
      closeConnection(c.fd);
      return;
    }
    c.sent += static_cast<std::size_t>(n);
  }
  finishWrite(c);
}

void ConnectionLoop::finishWrite(Connection& c) {
  c.out.clear();
  c.out.shrink_to_fit();
  if (c.closeAfterWrite) {
    if (c.peerShut) return closeConnection(c.fd);
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Connection::Phase::Draining;
    setDeadline(c, clock_->nowMs() + kDrainMs);
    watch(c, EPOLLIN | EPOLLRDHUP);
    return;
  }
  c.phase = Connection::Phase::Reading;
  c.parser.reset();
  c.requestStarted = false;
  c.continueSent = false;
  setDeadline(c, clock_->nowMs() + settings_.keepAliveMs);
  watch(c, EPOLLIN | EPOLLRDHUP);
  // A request sent behind the last one is already here.
  parse(c);
}

void ConnectionLoop::closeConnection(int fd) {
  const auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  it->second->gone->store(true);
  const auto client = perClient_.find(it->second->address);
  if (client != perClient_.end() && --client->second == 0) perClient_.erase(client);
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  connections_.erase(it);
}

void ConnectionLoop::setDeadline(Connection& c, std::int64_t atMs) {
  c.deadlineMs = atMs;
  nextDueMs_ = std::min(nextDueMs_, atMs);
}

void ConnectionLoop::sweepDeadlines() {
  const std::int64_t now = clock_->nowMs();
  if (now < nextDueMs_) return;
  std::vector<int> late;
  nextDueMs_ = INT64_MAX;
  for (const auto& [fd, c] : connections_) {
    if (c->phase == Connection::Phase::Working) continue;
    if (now >= c->deadlineMs)
      late.push_back(fd);
    else
      nextDueMs_ = std::min(nextDueMs_, c->deadlineMs);
  }
  for (const int fd : late) closeConnection(fd);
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
