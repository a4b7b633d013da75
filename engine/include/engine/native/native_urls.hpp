#pragma once

#include <optional>
#include <string>

#include "engine/native/native.hpp"

namespace engine {

// http, https (with a host) or mailto, made only of characters a URL may
// hold unescaped: no blanks, quotes or control characters.
bool isOpenableUrl(const std::string& url);

// Every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string percentEncode(const std::string& text);

// Line breaks for <br>, block ends and paragraphs, other tags dropped, the
// common entities decoded: a plain-text stand-in for an HTML mail body.
std::string htmlToText(const std::string& html);

// mailto: address with every part encoded.
std::string mailtoUrl(const MailOptions& options);

// The store's web page for the app (Google Play when a package is given and
// "google" is supported, else the App Store); nothing for unusable ids.
std::optional<std::string> storePageUrl(const StoreOptions& options, bool review);

// The web page that shares on a known service; nothing for others.
std::optional<std::string> shareUrl(const ShareOptions& options);

}  // namespace engine
