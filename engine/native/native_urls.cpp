/*
 * Builds the addresses used for store pages, mail and sharing, and decides which addresses may be
 * opened at all. The builders percent-encode free text, so that spaces, '&' or '#' in a message
 * cannot alter the structure of the address. Where no address can be formed, the store and share
 * builders return an empty optional. HTML mail bodies are first reduced to plain text.
 */
#include "engine/native/native_urls.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace engine {

namespace {

std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool urlChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  // The zero test is needed because strchr also finds the terminating null of the list.
  return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

bool allOf(const std::string& s, int (*pred)(int)) {
  // Empty text fails, unlike with a bare std::all_of, so an absent id does not count as numeric.
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](unsigned char c) { return pred(c) != 0; });
}

}  // namespace

bool isOpenableUrl(const std::string& url) {
  // Spaces, quotes, control characters and raw non-ASCII bytes are outside the list and must
  // arrive percent-encoded.
  if (url.empty() || !std::all_of(url.begin(), url.end(), [](unsigned char c) { return urlChar(c); })) return false;
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = lower(url.substr(0, colon));
  if (scheme == "mailto") return true;
  if (scheme != "http" && scheme != "https") return false;
  if (url.compare(colon, 3, "://") != 0) return false;
  const std::string rest = url.substr(colon + 3);
  const auto hostEnd = rest.find_first_of("/?#");
  return !rest.substr(0, hostEnd).empty();
}

std::string percentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High four bits first, then the low four: a space is 0x20 and becomes %20. Text is handled
      // byte by byte, so a UTF-8 character yields several groups.
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Drops tags, turns br and the end of a block into line breaks and decodes a few entities. "<p>a
// &lt; b</p><br>c" becomes "a < b", two line breaks and "c".
std::string htmlToText(const std::string& html) {
  static const std::pair<const char*, const char*> entities[] = {{"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"},
                                                                 {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
  std::string out;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const auto end = html.find('>', i);
      // A '<' that is never closed ends the conversion, and the rest of the text is dropped.
      if (end == std::string::npos) break;
      std::size_t p = i + 1;
      const bool closing = p < end && html[p] == '/';
      if (closing) ++p;
      std::string name;
      while (p < end && std::isalnum(static_cast<unsigned char>(html[p]))) {
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(html[p++]))));
      }
      const bool block = name == "p" || name == "div" || name == "li" ||
                         (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6');
      if (name == "br" || (closing && block)) out.push_back('\n');
      i = end + 1;
      continue;
    }
    bool replaced = false;
    if (html[i] == '&') {
      for (const auto& [entity, text] : entities) {
        if (html.compare(i, std::strlen(entity), entity) == 0) {
          out += text;
          // Moving past the whole entity means its result is not decoded again: "&amp;lt;" gives
          // "&lt;", not "<".
          i += std::strlen(entity);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(html[i++]);
  }
  return out;
}

std::string mailtoUrl(const MailOptions& options) {
  std::string url = "mailto:";
  for (std::size_t i = 0; i < options.to.size(); ++i) {
    if (i) url += ",";
    // '@' may stand unescaped in an address; everything else that is not plain is encoded.
    const std::string encoded = percentEncode(options.to[i]);
    for (std::size_t p = 0; p < encoded.size(); ++p) {
      if (encoded.compare(p, 3, "%40") == 0) {
        url += '@';
        // Together with the loop's own step this skips all three characters of "%40". A comma
        // inside an address stays encoded, so it cannot be taken for the separator.
        p += 2;
      } else {
        url += encoded[p];
      }
    }
  }
  const std::string body = options.isBodyHtml ? htmlToText(options.body) : options.body;
  url += "?subject=" + percentEncode(options.subject) + "&body=" + percentEncode(body);
  return url;
}

std::optional<std::string> storePageUrl(const StoreOptions& options, bool review) {
  const auto& stores = options.supportedAndroidStores;
  const bool google = std::find(stores.begin(), stores.end(), "google") != stores.end();
  const std::string& package = options.androidAppPackageName;
  const bool packageOk = std::all_of(package.begin(), package.end(),
                                     [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_'; });
  // The Play page wins when "google" is listed and the package name is usable; otherwise an
  // all-digit iOS id is tried. The empty test is separate because all_of accepts an empty name.
  if (google && !package.empty() && packageOk) return "https://play.google.com/store/apps/details?id=" + package;
  if (allOf(options.iOSAppId, &isdigit)) {
    // Only this address changes for a review; the Play address is the same either way.
    return "https://apps.apple.com/app/id" + options.iOSAppId + (review ? "?action=write-review" : "");
  }
  return std::nullopt;
}

std::optional<std::string> shareUrl(const ShareOptions& options) {
  if (lower(options.service) != "twitter") return std::nullopt;
  std::string text = options.message;
  if (!options.url.empty()) text += (text.empty() ? "" : " ") + options.url;
  return "https://twitter.com/intent/tweet?text=" + percentEncode(text);
}

}  // namespace engine
