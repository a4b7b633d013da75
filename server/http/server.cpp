#include "http/server.hpp"

#include <algorithm>
#include <chrono>

#include "auth/access_rules.hpp"
#include "auth/password_hasher.hpp"
#include "http/client_envelope.hpp"
#include "http/connection_loop.hpp"
#include "http/router.hpp"
#include "http/routes.hpp"
#include "http/static_files.hpp"
#include "services.hpp"
#include "social/social_service.hpp"
#include "standins/stand_ins.hpp"
#include "util/outbox.hpp"
#include "util/random_ids.hpp"
#include "util/rate_limiter.hpp"

namespace backend {
namespace {

// Deadlines of connections run on the machine's steady time, whatever clock the game uses.
class SteadyClock : public Clock {
 public:
  std::int64_t nowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

HttpRequest toHttpRequest(ParsedRequest& req, std::string path, const Peer& peer) {
  HttpRequest request;
  request.method = req.method;
  request.path = std::move(path);
  const size_t query = req.target.find('?');
  if (query != std::string::npos) request.params = parseQueryText(std::string_view(req.target).substr(query + 1));
  // The body is moved out of the parsed request, so nothing may read req.body after this call; the
  // router, which needs it, comes last in start().
  request.body = std::move(req.body);
  request.appId = req.header("x-parse-application-id");
  request.restKey = req.header("x-parse-rest-api-key");
  request.javascriptKey = req.header("x-parse-javascript-key");
  request.sessionToken = req.header("x-parse-session-token");
  request.remoteAddress = peer.address;
  request.clientGone = peer.gone;
  openClientEnvelope(request);
  return request;
}

// A call of the social network stand-in's graph API, below its root.
social::GraphCall toGraphCall(ParsedRequest& req, const std::string& path) {
  // The path must begin with kRoot, as start() checks, because its length is cut off without a
  // further look.
  social::GraphCall call;
  call.method = req.method;
  call.path = path.substr(std::string(social::GraphApi::kRoot).size());
  const size_t query = req.target.find('?');
  if (query != std::string::npos)
    for (auto& [name, value] : parseQueryText(std::string_view(req.target).substr(query + 1)))
      call.params.emplace(name, value);
  call.contentType = req.header("content-type").value_or("");
  if (!req.body.empty()) {
    // Only a JSON object lands in body; the text itself is kept in rawBody whatever its form.
    Value body = parseClientJson(req.body);
    if (body.is_object()) call.body = std::move(body);
    call.rawBody = req.body;
  }
  const std::string auth = req.header("authorization").value_or("");
  // "Bearer " is 7 characters, so "Bearer abc" gives "abc"; without this prefix accessToken is
  // left as it was.
  if (auth.rfind("Bearer ", 0) == 0) call.accessToken = auth.substr(7);
  call.origin = "http://" + req.header("host").value_or("");
  return call;
}

Response toResponse(HttpReply reply) {
  Response response;
  response.status = reply.status;
  response.headers = std::move(reply.headers);
  response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  // Moved, not copied: a player's state runs to hundreds of kilobytes.
  response.body = reply.text ? std::move(*reply.text) : dumpValue(reply.body);
  return response;
}

}  // namespace

Server::Server(Settings settings, std::shared_ptr<Store> store, std::shared_ptr<Clock> clock)
    : settings_(std::move(settings)), store_(std::move(store)), clock_(std::move(clock)) {
  initCrypto();
  addBuiltinFunctions(functions_);
  social_ = std::make_unique<social::SocialService>(*clock_, settings_.testSocialAccounts);
  standIns_ = std::make_unique<standins::StandIns>(settings_.dataDir, *store_);
  hasher_ = std::make_unique<PasswordHasher>(settings_.passwordCost);
  outbox_ = std::make_unique<Outbox>(settings_.dataDir / "outbox");
  // A person asks for a reset a few times at most; a shared address (a school, an office)
  // asks for more.
  constexpr std::int64_t kHourMs = 3600 * 1000;
  // Counted in the store when several processes share it.
  auto sharedCount = [this](const char* limit) {
    // The store is captured by shared pointer, not through `this`. `limit` stays a bare pointer,
    // which holds because string literals are passed; as the prefix of the key it keeps the two
    // limits apart in the shared store.
    return [store = store_, limit](const std::string& key, std::int64_t nowMs, std::int64_t windowMs) {
      return store->countEvent(std::string(limit) + ":" + key, nowMs, windowMs);
    };
  };
  resetsPerAddress_ = std::make_unique<RateLimiter>(3, kHourMs, 100000, sharedCount("resets per address"));
  resetsPerClient_ = std::make_unique<RateLimiter>(20, kHourMs, 100000, sharedCount("resets per client"));
  services_ = std::make_unique<Services>(Services{settings_, *store_, *clock_, functions_, social_->verifier(),
                                                  *hasher_, *outbox_, *resetsPerAddress_, *resetsPerClient_});
  // The game's indexed fields, then those the settings add.
  std::vector<FieldIndex> indexes = declaredFieldIndexes();
  for (const IndexSetting& extra : settings_.indexes)
    indexes.push_back(FieldIndex{extra.className, extra.field, extra.date});
  store_->addFieldIndexes(indexes);
  router_ = std::make_unique<Router>();
  addAllRoutes(*router_);
  // A default that setConnectionClock() may replace until start() hands the clock to the loop.
  connectionClock_ = std::make_shared<SteadyClock>();
}

Server::~Server() {
  // Destroying a std::thread that is still joinable ends the program, and the loop uses members
  // that are about to go, so the thread is stopped and joined first.
  stop();
  wait();
}

int Server::start() {
  LoopSettings loop;
  loop.limits.maxBodyBytes = settings_.maxBodyBytes;
  loop.workers = settings_.workers;
  // Without a setting, half the cores, held between 1 and 4: 1 core gives 0 and so 1, 6 give 3, 16
  // give 8 and so 4.
  loop.pollers = settings_.connectionThreads > 0 ? settings_.connectionThreads : std::clamp(usableCores() / 2, 1, 4);
  loop.maxConnectionsPerClient = static_cast<std::size_t>(settings_.connectionsPerClient);
  loop.requestMs = settings_.requestSeconds * 1000LL;
  loop.keepAliveMs = settings_.keepAliveSeconds * 1000LL;
  auto handle = [this](ParsedRequest& req, const Peer& peer) -> Response {
    // The query is cut off before decoding, so an escaped question mark (%3F) stays in the path.
    const size_t query = req.target.find('?');
    const auto path = decodePath(std::string_view(req.target).substr(0, query));
    if (!path) return toResponse(errorReply({ParseCode::INVALID_JSON, "bad request"}));
    // The file mount is tried before the routes; it refuses paths that climb out of the folder.
    if (files_)
      if (auto served = files_->serve(req.method, *path)) return std::move(*served);
    if (path->rfind(social::GraphApi::kRoot, 0) == 0 &&
        (req.method == "GET" || req.method == "POST" || req.method == "DELETE")) {
      social::GraphReply reply = social_->handle(toGraphCall(req, *path));
      if (reply.raw) return Response{reply.status, {{"Content-Type", reply.contentType}}, std::move(*reply.raw)};
      return toResponse(jsonReply(reply.body, reply.status));
    }
    if (auto reply = standIns_->handle(req, *path)) return toResponse(jsonReply(reply->body, reply->status));
    return toResponse(router_->dispatch(toHttpRequest(req, *path, peer), *services_));
  };
  // Requests refused while they were read keep the Parse shape.
  auto refuse = [this](int status) {
    ApiError error{ParseCode::INVALID_JSON, "bad request"};
    if (status == 413)
      error = {ParseCode::OBJECT_TOO_LARGE,
               "request body too large (limit " + std::to_string(settings_.maxBodyBytes) + " bytes)"};
    else if (status == 431)
      error = {ParseCode::OBJECT_TOO_LARGE, "request head too large"};
    else if (status >= 500)
      error = {ParseCode::INTERNAL_SERVER_ERROR, status == 500 ? "internal server error" : "not supported"};
    HttpReply reply = errorReply(error);
    // The status passed in replaces the one errorReply() chose.
    reply.status = status;
    return toResponse(std::move(reply));
  };
  loop_ = std::make_unique<ConnectionLoop>(loop, handle, refuse, connectionClock_);
  // Binding comes before the thread, so the port is known on return and a failure leaves no thread
  // to join.
  port_ = loop_->bind(settings_.host, settings_.port);
  if (port_ < 0) return -1;
  thread_ = std::thread([this] { loop_->run(); });
  // stop() may come at once; the loop sees it whenever it has begun.
  return port_;
}

void Server::mountFiles(const std::string& urlPrefix, const std::filesystem::path& folder) {
  // With an error code the call does not throw when the folder cannot be made. A second mount
  // replaces the first, as there is one files_.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  files_ = std::make_unique<StaticFiles>(urlPrefix, folder);
}

void Server::stop() {
  if (loop_) loop_->stop();
}

void Server::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace backend
