/*
 * Runs HTTP requests on curl's multi interface from the loop's frames, so callers get their
 * answers through callbacks. request() puts a Transfer into transfers_, which owns it by id, and
 * adds its easy handle to the multi handle. Once a frame step() lets curl fill the Transfers
 * through the callbacks below, turns finished ones into answers with finish(), and then runs the
 * progress callbacks and, after them, deliver(). A timeout takes the same finish() and deliver()
 * path from a timer. User callbacks may cancel requests, so ids rather than pointers are carried
 * across them and looked up again.
 */
#include "engine/io/curl_http.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

// State of one request from request() until its answer or cancel. curl holds raw pointers to it
// (private data, error buffer, callback data), so it lives behind a unique_ptr and must not move
// while the easy handle exists.
struct CurlHttp::Transfer {
  RequestId id = 0;
  long createdFrame = 0;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string requestBody;  // curl reads it in place until the end
  std::function<void(const HttpResponse&)> onDone;
  std::function<void(const HttpProgress&)> onProgress;
  HttpProgress progress;
  // The values last passed to onProgress; step() calls back again only when progress differs from
  // them.
  HttpProgress reported;
  HttpResponse response;
  std::FILE* file = nullptr;
  fs::path target;
  // Non-empty while there is a partial or undelivered file for release() to remove.
  fs::path tempPath;
  TimerId timer = 0;
  bool running = false;       // added to the multi handle
  bool done = false;          // the answer waits for delivery
  bool keepDownload = false;  // the finished file becomes the target at delivery
  char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

CURLM* multiOf(void* p) { return static_cast<CURLM*>(p); }

// Returning anything but n makes curl fail the transfer. The status isn't looked at here, so the
// body of a 404 goes to the file as well; step() decides afterwards whether that file is kept.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlHttp::Transfer*>(user);
  const std::size_t n = size * count;
  if (t->file) return std::fwrite(data, 1, n, t->file);  // a short write aborts the transfer
  t->response.body.append(data, n);
  return n;
}

std::string trim(std::string s) {
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Called by curl with one header line at a time, not null-terminated, hence the explicit length.
// Names are stored in lower case and repeats are joined: "Via: a" then "via: b" gives "via" the
// value "a, b". Lines that aren't used still return n, since a smaller count would abort the
// transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlHttp::Transfer*>(user);
  const std::size_t n = size * count;
  const std::string line(data, n);
  // Each status line (redirects, 100 Continue) starts a new set of headers.
  if (line.rfind("HTTP/", 0) == 0) {
    t->response.headers.clear();
    return n;
  }
  const auto colon = line.find(':');
  // The blank line that closes a header block ends up here too.
  if (colon == std::string::npos) return n;
  const std::string name = lower(trim(line.substr(0, colon)));
  const std::string value = trim(line.substr(colon + 1));
  if (name.empty()) return n;
  auto [it, fresh] = t->response.headers.emplace(name, value);
  if (!fresh) it->second += ", " + value;
  return n;
}

int onTransferInfo(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
  // Only noted here: user code must not run inside curl, it may cancel.
  auto* t = static_cast<CurlHttp::Transfer*>(user);
  t->progress = {dlNow, dlTotal, ulNow, ulTotal};
  // Zero tells curl to go on; another value would abort the transfer.
  return 0;
}

bool sameProgress(const HttpProgress& a, const HttpProgress& b) {
  return a.downloaded == b.downloaded && a.downloadTotal == b.downloadTotal && a.uploaded == b.uploaded &&
         a.uploadTotal == b.uploadTotal;
}

// Header names are tokens; neither names nor values may break the header block.
bool validHeader(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    // Rejects control characters, space, DEL and bytes outside ASCII. Values are checked less
    // strictly: they may be empty or hold tabs and non-ASCII bytes.
    if (c <= ' ' || c >= 127 || c == ':') return false;
  }
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

// Expects a name that went through upper(): "get" arrives as "GET" and passes, while "GET /x"
// fails on the space and the slash.
bool validMethod(const std::string& method) {
  if (method.empty()) return false;
  return std::all_of(method.begin(), method.end(),
                     [](unsigned char c) { return std::isupper(c) || c == '-' || c == '_'; });
}

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

CurlHttp::CurlHttp(Loop& loop) : loop_(loop) {
  // curl's global set-up is per process, so further CurlHttp objects must not repeat it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  frameListener_ = loop_.addFrameListener([this](const FrameEvent&) { step(); });
}

CurlHttp::~CurlHttp() {
  loop_.removeFrameListener(frameListener_);
  for (auto& [id, t] : transfers_) {
    // Finished downloads that were not delivered are deleted with the rest; no onDone is called
    // for requests still open here.
    t->keepDownload = false;
    release(*t);
  }
  transfers_.clear();
  curl_multi_cleanup(multiOf(multi_));
}

RequestId CurlHttp::request(HttpRequest request, std::function<void(const HttpResponse&)> onDone) {
  const RequestId id = ++last_;
  auto owned = std::make_unique<Transfer>();
  Transfer& t = *owned;
  t.id = id;
  t.createdFrame = loop_.frameCount();
  t.onDone = std::move(onDone);
  t.onProgress = std::move(request.onProgress);
  // Stored before any check can fail, so that a failed request is also found by step() and
  // cancel(). Moving the unique_ptr leaves the Transfer where it is, and t stays valid.
  transfers_.emplace(id, std::move(owned));

  // Set-up failures still answer on a later frame, like any other answer.
  const auto fail = [&](const std::string& why) {
    HttpResponse r;
    r.isError = true;
    r.errorMessage = why;
    finish(t, std::move(r));
    return id;
  };

  const std::string method = upper(request.method);
  if (!validMethod(method)) return fail("invalid method");
  for (const auto& [name, value] : request.headers) {
    if (!validHeader(name, value)) return fail("invalid header");
  }
  t.easy = curl_easy_init();
  if (!t.easy || !multi_) return fail("cannot start a transfer");

  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  // Read back in step() to get from a finished easy handle to its Transfer.
  curl_easy_setopt(e, CURLOPT_PRIVATE, static_cast<void*>(&t));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Both the first URL and redirects are held to HTTP, so a redirect cannot lead to another scheme
  // curl knows, such as file.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, static_cast<void*>(&t));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, static_cast<void*>(&t));
  if (t.onProgress) {
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, static_cast<void*>(&t));
  }

  // POST, PUT and PATCH send a body even when it is empty. A GET with a body falls to the last
  // branch, where POSTFIELDS would make it a POST and CUSTOMREQUEST restores the name; a DELETE
  // without one just gets its name.
  const bool sendsBody = !request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
  if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method == "GET" && !sendsBody) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    if (sendsBody) {
      t.requestBody = std::move(request.body);
      // The explicit size lets the body contain zero bytes; curl would otherwise measure it as a C
      // string.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.requestBody.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.requestBody.data());
    }
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  bool hasExpect = false;
  for (const auto& [name, value] : request.headers) {
    hasExpect = hasExpect || lower(name) == "expect";
    // "Name;" is curl's way of sending a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.headerList = curl_slist_append(t.headerList, line.c_str());
  }
  // No 100-continue round trip for larger bodies.
  if (!hasExpect) t.headerList = curl_slist_append(t.headerList, "Expect:");
  // curl doesn't copy the list, so it has to outlive the easy handle's use of it; release() frees
  // it.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

  if (request.downloadTo) {
    t.target = *request.downloadTo;
    std::error_code ec;
    if (t.target.has_parent_path()) fs::create_directories(t.target.parent_path(), ec);
    // The body goes to a hidden name beside the target and is renamed only when complete.
    t.tempPath = t.target.parent_path() / ("." + t.target.filename().string() + ".part-" + std::to_string(::getpid()) +
                                           "-" + std::to_string(id));
    // For target "out/a.png", process 123 and id 7 the file is "out/.a.png.part-123-7". Sharing
    // the target's directory keeps the later rename within one file system. A failed
    // create_directories shows up here as a failed open.
    t.file = std::fopen(t.tempPath.c_str(), "wb");
    if (!t.file) {
      t.tempPath.clear();
      return fail("cannot write " + t.target.string());
    }
  }

  if (curl_multi_add_handle(multiOf(multi_), e) != CURLM_OK) return fail("cannot start a transfer");
  // Set only once the handle is in the multi handle, because release() uses it to decide whether
  // to take it out.
  t.running = true;
  // The timer captures the id, not the Transfer. A timeoutMs of 0 or less sets no limit here.
  if (request.timeoutMs > 0) t.timer = loop_.performWithDelay(request.timeoutMs, [this, id] { timeOut(id); });
  return id;
}

// No callback follows a successful cancel. False means the id is unknown or already answered,
// which includes a call from the request's own onDone.
bool CurlHttp::cancel(RequestId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return false;
  it->second->keepDownload = false;  // a finished but undelivered download goes too
  release(*it->second);
  transfers_.erase(it);
  return true;
}

void CurlHttp::waitForActivity(int maxMs) {
  const bool anyRunning =
      std::any_of(transfers_.begin(), transfers_.end(), [](const auto& p) { return p.second->running; });
  // curl_multi_poll sleeps for the full time even with no transfers, so an idle object must return
  // first.
  if (!anyRunning || maxMs <= 0) return;
  curl_multi_poll(multiOf(multi_), nullptr, 0, maxMs, nullptr);
}

void CurlHttp::step() {
  std::vector<RequestId> ready;
  bool anyRunning = false;
  for (const auto& [id, t] : transfers_) {
    // A request that fails during set-up in frame 5 is answered in frame 6 at the earliest, so
    // onDone never runs inside request() or in the same frame.
    if (t->done && t->createdFrame < loop_.frameCount()) ready.push_back(id);
    anyRunning = anyRunning || t->running;
  }
  if (anyRunning) {
    int stillRunning = 0;
    curl_multi_perform(multiOf(multi_), &stillRunning);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multiOf(multi_), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      char* priv = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
      auto* t = reinterpret_cast<Transfer*>(priv);
      const CURLcode code = msg->data.result;
      HttpResponse r;
      // Errors are transfer failures only: a 404 is CURLE_OK and arrives with status 404 and
      // isError unset.
      if (code != CURLE_OK) {
        r.isError = true;
        r.errorMessage = t->errorText[0] ? t->errorText : curl_easy_strerror(code);
      } else {
        long status = 0;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        r.status = static_cast<int>(status);
        r.headers = std::move(t->response.headers);
        r.body = std::move(t->response.body);
      }
      if (t->file) {
        // fclose writes out what is still buffered, so a full disk may show only now. Clearing
        // file keeps release() from closing it twice.
        const bool closed = std::fclose(t->file) == 0;
        t->file = nullptr;
        if (!r.isError && !closed) {
          r.isError = true;
          r.errorMessage = "cannot write " + t->target.string();
        }
        // Only a whole, successful answer becomes the file, and only when it is
        // delivered: a cancel before then leaves nothing.
        t->keepDownload = !r.isError && r.status >= 200 && r.status < 300;
      }
      // Must come after keepDownload is set, as release() inside deletes the temporary file
      // otherwise. It also destroys the easy handle, after which msg may not be read.
      finish(*t, std::move(r));
      ready.push_back(t->id);
    }
  }

  // Transfers that ended in this frame report their last progress before their answer.
  std::vector<RequestId> moved;
  // Ids are gathered first because a callback may add or cancel requests and so change the map
  // during the walk.
  for (const auto& [id, t] : transfers_) {
    if (t->onProgress && !sameProgress(t->progress, t->reported)) moved.push_back(id);
  }
  for (RequestId id : moved) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;  // cancelled by an earlier callback
    Transfer& t = *it->second;
    t.reported = t.progress;
    const auto onProgress = t.onProgress;  // the callback may cancel and free the transfer
    const HttpProgress progress = t.progress;
    loop_.guard([&] { onProgress(progress); }, "http progress");
  }
  for (RequestId id : ready) deliver(id);
}

// Frees the curl handle, timer and file at once, but leaves the entry in transfers_ until
// deliver() so that it can still be cancelled.
void CurlHttp::finish(Transfer& t, HttpResponse response) {
  release(t);
  t.response = std::move(response);
  t.done = true;
}

void CurlHttp::deliver(RequestId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;  // cancelled meanwhile
  Transfer& t = *it->second;
  if (t.keepDownload) {
    std::error_code ec;
    // Replaces an existing target. If it fails, tempPath stays set and, with keepDownload cleared
    // below, release() removes the file; the answer keeps its status and headers but turns into an
    // error.
    fs::rename(t.tempPath, t.target, ec);
    if (ec) {
      t.response.isError = true;
      t.response.errorMessage = "cannot write " + t.target.string();
    } else {
      t.tempPath.clear();
      t.response.file = t.target;
    }
    t.keepDownload = false;
    release(t);
  }
  auto onDone = std::move(t.onDone);
  const HttpResponse response = std::move(t.response);
  // Erased before the callback, which may then start or cancel requests freely; t is dangling from
  // here on.
  transfers_.erase(it);
  if (onDone) loop_.guard([&] { onDone(response); }, "http");
}

void CurlHttp::timeOut(RequestId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end() || it->second->done) return;
  it->second->timer = 0;  // this timer has fired already
  HttpResponse r;
  r.isError = true;
  r.errorMessage = "timed out";
  finish(*it->second, std::move(r));
  // Answers straight from the timer instead of waiting for step(). The partial download is already
  // gone, since keepDownload was still false in finish().
  deliver(id);
}

// Can run more than once on a Transfer, as finish() and later deliver(), cancel() or the
// destructor call it; each resource is cleared once freed. The easy handle goes before the header
// list and the file, because curl uses both until then.
void CurlHttp::release(Transfer& t) {
  if (t.timer) {
    loop_.cancel(t.timer);
    t.timer = 0;
  }
  if (t.easy) {
    if (t.running) curl_multi_remove_handle(multiOf(multi_), t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
  }
  t.running = false;
  if (t.headerList) {
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
  }
  if (t.file) {
    std::fclose(t.file);
    t.file = nullptr;
  }
  if (!t.tempPath.empty() && !t.keepDownload) {
    std::error_code ec;
    fs::remove(t.tempPath, ec);
    t.tempPath.clear();
  }
}

}  // namespace engine
