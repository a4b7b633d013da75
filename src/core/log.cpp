/*
 * Builds log lines and sends them out. A call of write passes the level filter, then the masking,
 * then the reporter and last the sink, so reporter and console get the same masked message. A
 * repeating timer on the loop resets the count that limits the reports. Apple devices get a bare
 * line; elsewhere the tag is padded and caller locations may follow.
 */
#include "core/log.hpp"

#include <cstdio>

#include "core/config.hpp"
#include "engine/core/call_stack.hpp"

namespace vantrel {

namespace {

constexpr const char* kReset = "\x1b[0m";

const char* headColour(int level) {
  if (level >= 4) return "\x1b[91m";  // bright red
  if (level == 3) return "\x1b[93m";  // bright yellow
  return "\x1b[94m";                  // bright blue
}

const char* severityOf(int level) {
  if (level >= 5) return "critical";
  if (level == 4) return "error";
  return "warning";
}

// The path after our source folder ("src/"), or the engine's; nothing for other files.
std::optional<std::string> shortPath(const char* file) {
  // The last match counts, so "/home/src/app/src/core/log.cpp" gives "core/log.cpp"; "/engine/" is
  // tried only when "/src/" is not in the path.
  const std::string path = file;
  for (const char* folder : {"/src/", "/engine/"}) {
    const auto at = path.rfind(folder);
    if (at != std::string::npos) return path.substr(at + std::char_traits<char>::length(folder));
  }
  return std::nullopt;
}

}  // namespace

Log::Log(const Value& config, engine::Loop& loop, Sink sink) : config_(config), loop_(loop), sink_(std::move(sink)) {
  // An empty sink is replaced here, so the other methods can call sink_ without a check.
  if (!sink_) sink_ = [](const std::string& text) { std::fputs((text + "\n").c_str(), stdout); };
  // Fixed windows from start, not sliding.
  windowTimer_ = loop_.performWithDelay(
      kWindowMs, [this] { sentInWindow_ = 0; }, 0);
}

// The timer's callback writes to this object, so it must not outlive it.
Log::~Log() { loop_.cancel(windowTimer_); }

std::string Log::masked(std::string text) const {
  for (const std::string& secret : configSecrets(config_)) {
    // The search goes on behind the three stars just put in; otherwise a secret made of stars
    // would be found in its own mask without end.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
      text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

void Log::print(const std::string& text) { sink_(masked(text)); }

void Log::write(std::string_view tag, std::string_view message, int level, int depth, std::source_location where) {
  // Levels 1 and 2 need the debug flag; from 3 on a line passes in every build.
  if (level < 3 && !truthy(field(config_, "debug"))) return;
  const std::string text = masked(std::string(message));

  // Only the forwarding is limited: a line beyond the limit still reaches the sink.
  if (level >= 3 && reporter_ && sentInWindow_ < kMaxReportsPerWindow) {
    ++sentInWindow_;
    reporter_->reportError(text, severityOf(level), std::string(tag));
  }

  const bool simulator = truthy(field(config_, "simulator"));
  if (truthy(field(config_, "apple")) && !simulator) {
    sink_(std::string("[").append(tag).append("] ").append(text));
    return;
  }

  std::string line;
  if (simulator) line += headColour(level);
  line.append("[").append(tag).append("]");
  if (simulator) line += kReset;
  const Value& widthValue = field(config_, "logWidth");
  const long width = widthValue.is_number() ? widthValue.get<long>() : 6;
  // The loop includes the width itself: with width 6, "HASH" gets three spaces, a tag of six
  // characters gets one and a longer tag none.
  for (long i = static_cast<long>(tag.size()); i <= width; ++i) line += ' ';
  line += "> " + text + " ";

  // By default level 1 shows no location, level 2 the direct caller, and level 3 the caller and
  // one frame above it.
  if (depth < 0) depth = level - 1;
  if (depth > 0) {
    if (const auto path = shortPath(where.file_name())) {
      line += "\n\t\t\t";
      if (simulator) line += "\x1b[2;4;37m";
      line += *path + ":" + std::to_string(where.line());
      if (simulator) line += kReset;
      const std::string function = where.function_name();
      if (!function.empty()) {
        line += " ";
        if (simulator) line += "\x1b[37m";
        line += "#" + function;
        if (simulator) line += kReset;
      }
    }
    // Further up the chain only names are known; leave out the logger's own frames
    // and the caller already shown.
    if (depth > 1) {
      // The four extra names make up for the logger's own frames and the direct caller, which are
      // skipped below.
      auto names = engine::callerNames(0, depth + 4);
      auto own = [](const std::string& name) {
        return name.starts_with("vantrel::Log::") || name.starts_with("vantrel::log(");
      };
      std::size_t first = 0;
      while (first < names.size() && own(names[first])) ++first;
      ++first;
      // With depth 3 this adds two names, since the direct caller already used up one of the
      // three.
      for (std::size_t i = first; i < names.size() && i < first + static_cast<std::size_t>(depth - 1); ++i) {
        line += "\n\t\t\t";
        if (simulator) line += "\x1b[37m";
        line += "#" + names[i];
        if (simulator) line += kReset;
      }
    }
  }
  sink_(line);
}

}  // namespace vantrel
