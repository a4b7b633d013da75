/*
 * Gives UTC offsets as text, either looked up by zone abbreviation or worked out from a number of
 * seconds. The table is written by offset and turned round once into a map from abbreviation to
 * offset. A caller can look up systemZoneName() in TIMEZONES() and fall back on offsetText(),
 * which writes the same form.
 */
#include "online/timezones.hpp"

#include <ctime>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Offsets by the zone abbreviations that give them. Negative offsets carry the
// minus sign U+2212, as the A/B service reads them.
std::map<std::string, std::string> buildTable() {
  const std::vector<std::pair<const char*, std::vector<const char*>>> rows = {
      {"\u221212", {"BIT"}},
      {"\u221211", {"NUT"}},
      {"\u221210", {"CKT", "HAST", "HST", "TAHT"}},
      {"\u221209:30", {"MART", "MIT"}},
      {"\u221209", {"AKST", "GAMT", "GIT", "HADT"}},
      {"\u221208", {"AKDT", "CIST", "PST"}},
      {"\u221207", {"PDT"}},
      {"\u221206", {"EAST", "GALT", "MDT"}},
      {"\u221205", {"COT", "CST", "EASST", "ECT", "PET"}},
      {"\u221204:30", {"VET"}},
      {"\u221204", {"AST", "BOT", "CDT", "CLT", "COST", "EDT", "FKT", "GYT", "PYT"}},
      {"\u221203:30", {"NST", "NT"}},
      {"\u221203", {"ADT", "ART", "BRT", "CLST", "FKST", "GFT", "PMST", "PYST", "ROTT", "SRT", "UYT"}},
      {"\u221202:30", {"NDT"}},
      {"\u221202", {"FNT", "PMDT", "UYST"}},
      {"\u221201", {"AZOST", "CVT", "EGT"}},
      {"+00", {"EGST", "GMT", "UCT", "UTC", "WET", "Z"}},
      {"+01", {"BST", "CET", "DFT", "MET", "WAT", "WEDT", "WEST"}},
      {"+02", {"CAT", "CEDT", "CEST", "EET", "HAEC", "IST", "MEST", "SAST", "WAST"}},
      {"+03", {"EAT", "EEDT", "EEST", "FET", "IDT", "IOT", "SYOT"}},
      {"+03:30", {"IRST"}},
      {"+04", {"AMT", "AZT", "GET", "GST", "MSK", "MUT", "RET", "SAMT", "SCT", "VOLT"}},
      {"+04:30", {"AFT", "IRDT"}},
      {"+05", {"AMST", "HMT", "MAWT", "MVT", "ORAT", "PKT", "TFT", "TJT", "TMT", "UZT"}},
      {"+05:30", {"SLST"}},
      {"+05:45", {"NPT"}},
      {"+06", {"BIOT", "BTT", "KGT", "VOST", "YEKT"}},
      {"+06:30", {"CCT", "MMT", "MST"}},
      {"+07", {"CXT", "DAVT", "HOVT", "ICT", "KRAT", "OMST", "THA", "WIT"}},
      {"+08", {"ACT", "AWST", "BDT", "CHOT", "CIT", "CT", "HKT", "MYT", "PHT", "SGT", "SST", "ULAT", "WST"}},
      {"+08:45", {"CWST"}},
      {"+09", {"AWDT", "EIT", "IRKT", "JST", "KST", "TLT"}},
      {"+09:30", {"ACST"}},
      {"+10", {"AEST", "ChST", "CHUT", "DDUT", "EST", "PGT", "VLAT", "YAKT"}},
      {"+10:30", {"ACDT"}},
      {"+11", {"AEDT", "KOST", "LHST", "MIST", "NCT", "PONT", "SAKT", "SBT", "VUT"}},
      {"+11:30", {"NFT"}},
      {"+12", {"FJT", "GILT", "MAGT", "MHT", "NZST", "PETT", "TVT", "WAKT"}},
      {"+12:45", {"CHAST"}},
      {"+13", {"NZDT", "PHOT", "TKT", "TOT"}},
      {"+13:45", {"CHADT"}},
      {"+14", {"LINT"}},
  };
  std::map<std::string, std::string> table;
  for (const auto& [offset, names] : rows) {
    // emplace() keeps the entry that is already there, so if an abbreviation stood in two rows,
    // the upper row would win.
    for (const char* name : names) table.emplace(name, offset);
  }
  return table;
}

}  // namespace

// The table is built on the first call and kept in a function static, so the returned reference
// stays good for later calls and nothing is built again.
const std::map<std::string, std::string>& TIMEZONES() {
  static const std::map<std::string, std::string> table = buildTable();
  return table;
}

// Works on the absolute value and puts the sign in front, so division never meets a negative
// number. For example, -12600 gives 210 minutes, hence hour 3 and minute 30 with the minus sign:
// "−03:30". 3600 gives "+01" without minutes, and 0 gives "+00". Seconds short of a full minute
// are dropped.
std::string offsetText(int secondsEastOfUtc) {
  const bool negative = secondsEastOfUtc < 0;
  const int minutes = (negative ? -secondsEastOfUtc : secondsEastOfUtc) / 60;
  std::string text = negative ? "\u2212" : "+";
  // Holds for 0 to 99 only, as each digit is a single character counted up from '0'.
  const auto twoDigits = [](int n) {
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
  };
  text += twoDigits(minutes / 60);
  if (minutes % 60 != 0) text += ":" + twoDigits(minutes % 60);
  return text;
}

// The abbreviation follows daylight saving, so one place can give "CET" in winter and "CEST" in
// summer, which are separate table entries.
std::string systemZoneName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // strftime() returns 0 when the name is empty or does not fit, and the buffer may then hold
  // anything, so an empty string is returned in its place.
  return std::strftime(text, sizeof text, "%Z", &local) > 0 ? text : "";
}

}  // namespace vantrel
