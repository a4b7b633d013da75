#include "http/server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>

#include "auth/password_hasher.hpp"
#include "http/router.hpp"
#include "http/routes.hpp"
#include "services.hpp"
#include "social/social_service.hpp"
#include "util/outbox.hpp"
#include "util/random_ids.hpp"

namespace backend {
namespace {

HttpRequest toHttpRequest(const httplib::Request& req) {
  HttpRequest request;
  request.method = req.method;
  request.path = req.path;
  request.params.insert(req.params.begin(), req.params.end());
  request.body = req.body;
  auto header = [&](const char* name) -> std::optional<std::string> {
    if (!req.has_header(name)) return std::nullopt;
    return req.get_header_value(name);
  };
  request.appId = header("X-Parse-Application-Id");
  request.restKey = header("X-Parse-REST-API-Key");
  request.sessionToken = header("X-Parse-Session-Token");
  request.remoteAddress = req.remote_addr;
  return request;
}

void writeReply(HttpReply reply, httplib::Response& res) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  // Moved, not copied: a player's state runs to hundreds of kilobytes.
  res.body = reply.text ? std::move(*reply.text) : dumpValue(reply.body);
  res.set_header("Content-Type", "application/json; charset=utf-8");
}

}  // namespace

Server::Server(Settings settings, std::shared_ptr<Store> store, std::shared_ptr<Clock> clock)
    : settings_(std::move(settings)), store_(std::move(store)), clock_(std::move(clock)) {
  initCrypto();
  addBuiltinFunctions(functions_);
  social_ = std::make_unique<social::SocialService>(*clock_, settings_.testSocialAccounts);
  hasher_ = std::make_unique<PasswordHasher>(settings_.passwordCost);
  outbox_ = std::make_unique<Outbox>(settings_.dataDir / "outbox");
  // A person asks for a reset a few times at most; a shared address (a school, an office)
  // asks for more.
  constexpr std::int64_t kHourMs = 3600 * 1000;
  resetsPerAddress_ = std::make_unique<RateLimiter>(3, kHourMs);
  resetsPerClient_ = std::make_unique<RateLimiter>(20, kHourMs);
  services_ = std::make_unique<Services>(Services{settings_, *store_, *clock_, functions_, social_->verifier(),
                                                  *hasher_, *outbox_, *resetsPerAddress_, *resetsPerClient_});
  router_ = std::make_unique<Router>();
  addAllRoutes(*router_);
  http_ = std::make_unique<httplib::Server>();
}

Server::~Server() {
  stop();
  wait();
}

int Server::start() {
  auto& http = *http_;
  const int workers = settings_.workers;
  http.new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
  // Without no-delay every answer waits for the peer's delayed acknowledgement.
  http.set_tcp_nodelay(true);
  http.set_keep_alive_max_count(100000);
  http.set_keep_alive_timeout(5);
  http.set_payload_max_length(settings_.maxBodyBytes);
  // The file mount is tried before the handlers; it refuses paths that climb out of the folder.
  if (!filesPrefix_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(filesFolder_, ec);
    if (!http.set_mount_point(filesPrefix_, filesFolder_.string())) return -1;
  }
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    writeReply(router_->dispatch(toHttpRequest(req), *services_), res);
  };
  social_->mount(http);
  http.Get(".*", handle);
  http.Post(".*", handle);
  http.Put(".*", handle);
  http.Delete(".*", handle);
  // Errors the HTTP layer answers itself (body too large, bad request line) keep the Parse shape.
  http.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    ApiError error{ParseCode::INTERNAL_SERVER_ERROR, "request failed"};
    if (res.status == 413)
      error = {ParseCode::OBJECT_TOO_LARGE,
               "request body too large (limit " + std::to_string(settings_.maxBodyBytes) + " bytes)"};
    else if (res.status == 404)
      error = {ParseCode::OBJECT_NOT_FOUND, "unknown route"};
    else if (res.status < 500)
      error = {ParseCode::INVALID_JSON, "bad request"};
    res.set_content(dumpValue(Value{{"code", error.code}, {"error", error.message}}),
                    "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(R"({"code":1,"error":"internal server error"})", "application/json; charset=utf-8");
  });

  // The library listens with a backlog of 5: a burst of new connections would wait for
  // SYN retries (1 s, then 2 s). The socket is kept here so the backlog can be raised.
  int listenSocket = -1;
  http.set_socket_options([&listenSocket](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket = sock;
  });
  port_ = settings_.port == 0 ? http.bind_to_any_port(settings_.host)
                              : (http.bind_to_port(settings_.host, settings_.port) ? settings_.port : -1);
  if (port_ < 0) return -1;
  if (listenSocket >= 0) ::listen(listenSocket, 1024);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([&http, ended] {
    http.listen_after_bind();
    ended->store(true);
  });
  // stop() only reaches a server whose loop has begun; wait for it so that stop never misses.
  while (!http.is_running() && !ended->load()) std::this_thread::yield();
  return ended->load() ? -1 : port_;
}

void Server::mountFiles(const std::string& urlPrefix, const std::filesystem::path& folder) {
  filesPrefix_ = urlPrefix;
  filesFolder_ = folder;
}

void Server::stop() {
  if (http_) http_->stop();
}

void Server::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace backend
