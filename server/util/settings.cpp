/*
 * Builds the server's settings in layers: defaults, then settings.json in the data folder, then
 * the command line, each overwriting the one before. loadSettings finds the data folder first,
 * hands the file's text to applySettingsText and then walks the options. A setting that a layer
 * does not mention keeps its earlier value. The first problem ends the work with a message in the
 * error text, and the outcome receives the settings only after the last check.
 */
#include "util/settings.hpp"

#include <fstream>
#include <sstream>

#include "util/value.hpp"

namespace backend {
namespace {

// An absent key succeeds and leaves `out` alone, so the value already there serves as the default.
// A key that is present with an empty text is an error, not a way to unset it.
bool readString(const Value& record, const char* key, std::string& out, std::string& error) {
  if (!record.contains(key)) return true;
  if (!record[key].is_string() || record[key].get_ref<const std::string&>().empty()) {
    error = std::string("settings: \"") + key + "\" must be a non-empty text";
    return false;
  }
  out = record[key].get<std::string>();
  return true;
}

// Treats an absent key as readString does; both bounds are inclusive. Despite the name, zero
// passes where the caller gives a min of 0, as for "port" and "connectionThreads". A number
// written as 80.0 is refused, because JSON parsing makes it a floating-point value.
bool readPositive(const Value& record, const char* key, long long min, long long max, long long& out,
                  std::string& error) {
  if (!record.contains(key)) return true;
  if (!record[key].is_number_integer() || record[key].get<long long>() < min || record[key].get<long long>() > max) {
    error = std::string("settings: \"") + key + "\" must be an integer from " + std::to_string(min) + " to " +
            std::to_string(max);
    return false;
  }
  out = record[key].get<long long>();
  return true;
}

// Leaves `cost` unchanged when the text is neither name.
bool parseCost(const std::string& text, PasswordCost& cost) {
  if (text == "interactive")
    cost = PasswordCost::Interactive;
  else if (text == "fast")
    cost = PasswordCost::Fast;
  else
    return false;
  return true;
}

bool parsePort(const std::string& text, int& port) {
  try {
    size_t used = 0;
    // stoi stops at the first character it cannot use, so `used` must reach the end: "80x" gives
    // 80 with `used` 2 and is refused. Text without a number, or one too large for an int, throws
    // and ends in the catch.
    const int value = std::stoi(text, &used);
    if (used != text.size() || value < 0 || value > 65535) return false;
    port = value;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool applySettingsText(Settings& settings, const std::string& text, std::string& error) {
  // The last argument turns exceptions off: malformed text gives a discarded value, which is
  // tested next.
  const Value record = Value::parse(text, nullptr, false);
  if (record.is_discarded() || !record.is_object()) {
    error = "settings: the file is not a JSON object";
    return false;
  }
  // The numbers are read into long long copies that start at the current settings, so an absent
  // key writes its old value back below.
  std::string dataDir = settings.dataDir.string(), cost;
  long long port = settings.port, maxBody = static_cast<long long>(settings.maxBodyBytes), workers = settings.workers;
  long long perClient = settings.connectionsPerClient, requestSeconds = settings.requestSeconds,
            keepAliveSeconds = settings.keepAliveSeconds, connectionThreads = settings.connectionThreads,
            databaseConnections = settings.databaseConnections;
  // The chain stops at the first failure, so the error names the first bad key in this order, not
  // in the file's. Texts go straight into `settings`, so after a false return it may be partly
  // changed and should be dropped, as loadSettings does.
  if (!readString(record, "host", settings.host, error) || !readString(record, "appId", settings.appId, error) ||
      !readString(record, "restKey", settings.restKey, error) ||
      !readString(record, "javascriptKey", settings.javascriptKey, error) ||
      !readString(record, "mountPath", settings.mountPath, error) ||
      !readString(record, "database", settings.database, error) ||
      !readPositive(record, "databaseConnections", 1, 1000, databaseConnections, error) ||
      !readString(record, "passwordHashing", cost, error) || !readPositive(record, "port", 0, 65535, port, error) ||
      !readPositive(record, "maxBodyBytes", 1024, 64LL << 20, maxBody, error) ||
      !readPositive(record, "workers", 2, 1024, workers, error) ||
      !readPositive(record, "connectionsPerClient", 1, 100000, perClient, error) ||
      !readPositive(record, "requestSeconds", 1, 3600, requestSeconds, error) ||
      !readPositive(record, "keepAliveSeconds", 1, 3600, keepAliveSeconds, error) ||
      !readPositive(record, "connectionThreads", 0, 64, connectionThreads, error))
    return false;
  // readString refuses empty texts, so an empty `cost` means that the key was absent.
  if (!cost.empty() && !parseCost(cost, settings.passwordCost)) {
    error = "settings: \"passwordHashing\" must be \"interactive\" or \"fast\"";
    return false;
  }
  // The ranges checked above let values from the file fit these narrower types.
  settings.port = static_cast<int>(port);
  settings.maxBodyBytes = static_cast<std::size_t>(maxBody);
  settings.workers = static_cast<int>(workers);
  settings.connectionsPerClient = static_cast<int>(perClient);
  settings.requestSeconds = static_cast<int>(requestSeconds);
  settings.keepAliveSeconds = static_cast<int>(keepAliveSeconds);
  settings.connectionThreads = static_cast<int>(connectionThreads);
  if (record.contains("config")) {
    if (!record["config"].is_object()) {
      error = "settings: \"config\" must be a JSON object";
      return false;
    }
    // The object replaces the earlier config whole; the two are not merged.
    settings.config = record["config"];
  }
  settings.databaseConnections = static_cast<int>(databaseConnections);
  if (record.contains("indexes")) {
    const Value& list = record["indexes"];
    if (!list.is_array()) {
      error = "settings: \"indexes\" must be a list";
      return false;
    }
    // A list in the file replaces the current one, and an empty list clears it; without the key
    // the current list stays.
    settings.indexes.clear();
    for (const Value& entry : list) {
      // is_object comes first because value() throws on other types. For an absent key value()
      // gives the fallback: null fails the text test, so "className" and "field" are required,
      // while "date" becomes false and may be left out.
      if (!entry.is_object() || !entry.value("className", Value()).is_string() ||
          !entry.value("field", Value()).is_string() || !entry.value("date", Value(false)).is_boolean()) {
        error = "settings: each index needs \"className\" and \"field\" texts (and \"date\" true or false)";
        return false;
      }
      settings.indexes.push_back(IndexSetting{entry["className"].get<std::string>(), entry["field"].get<std::string>(),
                                              entry.value("date", false)});
    }
  }
  if (record.contains("testSocialAccounts")) {
    const Value& list = record["testSocialAccounts"];
    if (!list.is_array()) {
      error = "settings: \"testSocialAccounts\" must be a list";
      return false;
    }
    settings.testSocialAccounts.clear();
    for (const Value& entry : list) {
      SocialAccount account;
      if (!entry.is_object() || !entry.value("id", Value()).is_string() ||
          !entry.value("access_token", Value()).is_string()) {
        error = "settings: each test social account needs \"id\" and \"access_token\" texts";
        return false;
      }
      account.id = entry["id"].get<std::string>();
      account.accessToken = entry["access_token"].get<std::string>();
      // A provider that is absent or not a text is no error: the account keeps the one it was
      // constructed with.
      if (entry.contains("provider") && entry["provider"].is_string())
        account.provider = entry["provider"].get<std::string>();
      settings.testSocialAccounts.push_back(std::move(account));
    }
  }
  return true;
}

SettingsOutcome loadSettings(const std::vector<std::string>& args) {
  SettingsOutcome outcome;
  Settings settings;
  // The data folder decides which settings file applies, so find it first.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--data") settings.dataDir = args[i + 1];
  const auto file = settings.dataDir / "settings.json";
  // A missing settings file is no error; defaults and options are then enough.
  if (std::ifstream in{file}) {
    std::stringstream text;
    text << in.rdbuf();
    if (!applySettingsText(settings, text.str(), outcome.error)) return outcome;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Tested before the check for a value, because help takes none.
    if (option == "--help" || option == "-h") {
      outcome.help = true;
      return outcome;
    }
    if (i + 1 >= args.size()) {
      outcome.error = "missing value after " + option;
      return outcome;
    }
    // Steps over the value, so the loop's own increment lands on the next option.
    const std::string& value = args[++i];
    if (option == "--host")
      settings.host = value;
    else if (option == "--data")
      settings.dataDir = value;
    else if (option == "--app-id")
      settings.appId = value;
    else if (option == "--rest-key")
      settings.restKey = value;
    else if (option == "--javascript-key")
      settings.javascriptKey = value;
    else if (option == "--database")
      settings.database = value;
    else if (option == "--port") {
      if (!parsePort(value, settings.port)) {
        outcome.error = "--port needs a number from 0 to 65535";
        return outcome;
      }
    } else if (option == "--password-hashing") {
      if (!parseCost(value, settings.passwordCost)) {
        outcome.error = "--password-hashing needs \"interactive\" or \"fast\"";
        return outcome;
      }
    } else {
      outcome.error = "unknown option " + option;
      return outcome;
    }
  }
  // Option values are taken as given, unlike the file's texts, so an empty one is caught here,
  // after all layers are applied.
  if (settings.appId.empty() || settings.restKey.empty()) {
    outcome.error = "the application id and REST key must not be empty";
    return outcome;
  }
  outcome.settings = std::move(settings);
  return outcome;
}

// The option names are written out here apart from the chain in loadSettings, so a new option has
// to be added in both.
std::string usageText() {
  return "usage: vantrel-server [--host HOST] [--port PORT] [--data DIR] [--app-id ID]\n"
         "                      [--rest-key KEY] [--javascript-key KEY]\n"
         "                      [--password-hashing interactive|fast]\n"
         "                      [--database postgresql://USER@HOST:PORT/NAME]\n"
         "Without --database the store is DIR/vantrel.sqlite; servers given one database share it.\n"
         "Settings may also come from DIR/settings.json; options win over the file.\n";
}

}  // namespace backend
