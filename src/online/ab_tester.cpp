/*
 * Runs the client side of A/B tests against a web service. Loading obtains a token if none is
 * stored, then saves the received experiments to a file that attribute lookups read. A lookup also
 * activates inactive experiments and records their goals, and goal events, timers and counts are
 * ignored for goals no lookup has recorded. Timers and counts gather in the session data until
 * endSession turns them into events, with time spent suspended taken off timers still running.
 */
#include "online/ab_tester.hpp"

#include <cstdio>

#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "engine/io/json.hpp"
#include "online/ab_attributes.hpp"
#include "online/timezones.hpp"

namespace vantrel {

namespace {

bool succeeded(const engine::HttpResponse& r) { return !r.isError && r.status >= 200 && r.status <= 299; }

// Gives nothing for a body that is not JSON or whose top level is not an object, so callers can
// read members directly.
std::optional<Value> bodyOf(const engine::HttpResponse& r) {
  auto decoded = engine::parseJson(r.body);
  if (!decoded || !decoded->is_object()) return std::nullopt;
  return decoded;
}

}  // namespace

ABTester::ABTester(engine::Loop& loop, engine::Http& http, const engine::Files& files, const Value& config, Log& log,
                   const engine::WallClock& clock, ZoneName zoneName)
    : loop_(loop),
      http_(http),
      files_(files),
      config_(config),
      log_(log),
      clock_(clock),
      zoneName_(std::move(zoneName)) {
  sessionData_[kSessionTimer] = {{"t_start", clock_.now()}};
  if (auto defaults = loadJSON(files_, kDefaultsFile, engine::Folder::Resource); defaults && defaults->is_object()) {
    defaultAttributes_ = std::move(*defaults);
  }
}

ABTester::~ABTester() {
  *alive_ = false;
  // The listener captures this object, so it must not stay registered after it.
  if (systemListener_) loop_.systemEvents.remove(systemListener_);
}

std::string ABTester::baseURL() const {
  const Value& base = field(field(config_, "abTesting"), "baseURL");
  return base.is_string() ? base.get<std::string>() : "";
}

std::string ABTester::projectKey() const {
  // Any platform without a truthy "android" setting uses the "apple" key.
  const char* platform = truthy(field(config_, "android")) ? "android" : "apple";
  const Value& key = field(field(field(config_, "abTesting"), platform), "key");
  return key.is_string() ? key.get<std::string>() : "";
}

// The callbacks passed in capture this object. The weak pointer lets an answer that arrives after
// the tester is gone be dropped before it touches a member.
void ABTester::send(engine::HttpRequest request, std::function<void(const engine::HttpResponse&)> onDone) {
  http_.request(std::move(request),
                [alive = std::weak_ptr<bool>(alive_), onDone = std::move(onDone)](const engine::HttpResponse& r) {
                  if (!alive.expired() && onDone) onDone(r);
                });
}

void ABTester::init(const Params& params, ReadyCallback callback) {
  // The number 0 stands for no user, and both loadExperiments and endSession test for it.
  userID_ = params.userID ? Value(*params.userID) : Value(0);
  country_ = params.country.value_or("uk");
  loadExperiments(std::move(callback));
  // Replaces the start set in the constructor, so the session is measured from here.
  sessionData_[kSessionTimer] = {{"t_start", clock_.now()}};
}

// With a token one request fetches the list. Without one, the answer to the token request carries
// both the token and the experiments. The callback runs after a failed request as well, so it has
// to look at the response it is given.
void ABTester::loadExperiments(ReadyCallback callback) {
  readyCallback_ = std::move(callback);
  if (auto token = files_.read(kTokenFile, engine::Folder::Documents)) apiToken_ = *token;

  if (apiToken_) {
    engine::HttpRequest list;
    list.method = "GET";
    list.url = baseURL() + "/api/experiments/?api_token=" + *apiToken_;
    list.headers["Accept"] = "application/json";
    send(std::move(list), [this](const engine::HttpResponse& r) {
      receiveExperiments(r);
      finishedLoading(r);
    });
    return;
  }
  // Without a user there is nobody to ask a token for: loading stays unfinished.
  if (userID_ == 0) return;

  engine::HttpRequest token;
  token.method = "POST";
  token.url = baseURL() + "/api/token/";
  token.headers["Content-Type"] = "application/json";
  token.headers["X-Project-Key"] = projectKey();
  token.body = Value{{"device_id", userID_}, {"country", country_}}.dump();
  send(std::move(token), [this](const engine::HttpResponse& r) {
    const auto body = succeeded(r) ? bodyOf(r) : std::nullopt;
    const Value received = body ? field(field(*body, "user"), "apiToken") : Value();
    if (received.is_string()) {
      apiToken_ = received.get<std::string>();
      // Stored so that a later load can skip the token request.
      saveToken(*apiToken_);
      receiveExperiments(r);
    } else {
      log_.write("ABTEST", "Error getting a token", 3);
    }
    finishedLoading(r);
  });
}

void ABTester::finishedLoading(const engine::HttpResponse& response) {
  // Set before the callback, which may already rely on it. The listener is added once, however
  // often loading is repeated.
  ready_ = true;
  if (readyCallback_) readyCallback_(response);
  if (!systemListener_) {
    systemListener_ = loop_.systemEvents.add([this](const engine::SystemEvent& event) {
      onSystemEvent(event.type);
      return false;
    });
  }
}

void ABTester::onSystemEvent(const std::string& type) {
  log_.write("AB", "System event " + type);
  if (type == "applicationSuspend") suspendSession();
  if (type == "applicationResume") resumeSession();
}

void ABTester::saveToken(const std::string& token) { files_.write(kTokenFile, token, engine::Folder::Documents); }

void ABTester::processExperiments(const Value& list) {
  saveJSON(files_, list, kExperimentsFile, engine::Folder::Documents);
}

// The saved list is replaced only by a good answer, so after a failure lookups go on with the
// experiments of an earlier load.
void ABTester::receiveExperiments(const engine::HttpResponse& response) {
  const auto body = succeeded(response) ? bodyOf(response) : std::nullopt;
  if (!body || !field(*body, "experiments").is_array()) {
    log_.write("AB", "Error while getting experiments D: " + std::to_string(response.status) + " " + response.body);
    return;
  }
  processExperiments(field(*body, "experiments"));
}

// The answer is only logged and the saved list stays as it was, so a later lookup can activate the
// same experiment again until a new list is received.
void ABTester::activateExperiment(const std::string& name) {
  if (!apiToken_) return;
  engine::HttpRequest request;
  request.method = "POST";
  request.url = baseURL() + "/api/experiments/" + name + "?api_token=" + *apiToken_;
  send(std::move(request), [this, name](const engine::HttpResponse& r) {
    log_.write("AB", "Activated " + name + ": " + std::to_string(r.status));
  });
}

// More than a read: it may send activation requests, and it must come before a goal is reported,
// timed or counted, as it is what makes goals active here.
Value ABTester::getAttributes(const std::string& element, const std::string& screen) {
  const Value experiments = loadJSON(files_, kExperimentsFile, engine::Folder::Documents).value_or(Value::array());
  AttributeLookup found = lookUpAttributes(experiments, defaultAttributes_, element, screen);
  activeGoals_.insert(found.goals.begin(), found.goals.end());
  for (const auto& name : found.activations) activateExperiment(name);
  return std::move(found.attributes);
}

std::string ABTester::timestamp() const {
  // One instant serves both the local time and the offset, so the two agree even around a clock
  // change.
  const std::int64_t now = clock_.now();
  const engine::DateFields t = clock_.local(now);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.min, t.sec);
  const std::string zone = zoneName_ ? zoneName_() : "";
  const auto& zones = TIMEZONES();
  const auto known = zones.find(zone);
  // A zone the table lacks still gets its offset, from the clock.
  return text + (known != zones.end() ? known->second : offsetText(clock_.offsetAt(now)));
}

// Sent at once with the value 1, apart from the session data that endSession reports.
void ABTester::achieveGoal(const std::string& goal) {
  if (!activeGoals_.count(goal) || !apiToken_) return;
  engine::HttpRequest request;
  request.method = "POST";
  request.url = baseURL() + "/api/events/?api_token=" + *apiToken_;
  request.headers["Content-Type"] = "application/json";
  request.body = Value{{"events", Value::array({{{"timestamp", timestamp()}, {"name", goal}, {"value", 1}}})}}.dump();
  send(std::move(request), [this](const engine::HttpResponse& r) {
    log_.write("AB", "Goal event answer " + std::to_string(r.status) + " " + r.body);
  });
}

void ABTester::startSessionTimer(const std::string& goal) {
  // Starting again replaces the whole record, including an earlier end or count.
  if (activeGoals_.count(goal)) sessionData_[goal] = {{"t_start", clock_.now()}};
}

void ABTester::stopSessionTimer(const std::string& goal) {
  // Without a record for the goal there is nothing to stop, and none is created.
  if (sessionData_.contains(goal)) sessionData_[goal]["t_end"] = clock_.now();
}

void ABTester::setSessionCount(const std::string& goal, double n) {
  if (!activeGoals_.count(goal)) return;
  if (!sessionData_.contains(goal)) sessionData_[goal] = {{"data", 0}};
  sessionData_[goal]["data"] = n;
}

void ABTester::increaseSessionCount(const std::string& goal, double amount) {
  if (!activeGoals_.count(goal)) return;
  if (!sessionData_.contains(goal)) sessionData_[goal] = {{"data", 0}};
  const Value& count = field(sessionData_[goal], "data");
  // A new goal starts at 0, so adding 2 and then 3 gives 5. A record that holds only a timer has
  // no number to add to and is left alone.
  if (count.is_number()) setSessionCount(goal, count.get<double>() + amount);
}

void ABTester::suspendSession() { lastSuspend_ = clock_.now(); }

void ABTester::resumeSession() {
  // A suspend at 100 and a resume at 160 add 60. Before the first suspend there is nothing to add.
  if (lastSuspend_) suspendedTime_ += clock_.now() - *lastSuspend_;
}

// Only builds the events and leaves sending to the caller. The session data is not cleared, so a
// second call reports it again.
Value ABTester::endSession() {
  Value events = Value::array();
  if (!apiToken_ || userID_ == 0) return events;
  const std::string stamp = timestamp();
  // Moving the end back removes the suspended time: with a start at 1000, now at 1600 and 200
  // suspended, the end is 1400 and the value 400.
  const std::int64_t end = clock_.now() - suspendedTime_;
  for (const auto& [goal, record] : sessionData_.items()) {
    Value value;
    if (record.contains("t_start")) {
      // A stopped timer uses its own end, from which no suspended time is taken. A record with a
      // start is reported as a duration even if it also holds a count.
      value = record.value("t_end", end) - record["t_start"].get<std::int64_t>();
    } else {
      value = record.value("data", Value(0));
    }
    events.push_back({{"timestamp", stamp}, {"name", goal}, {"value", value}});
  }
  log_.write("AB", "Session data: " + events.dump());
  return events;
}

}  // namespace vantrel
