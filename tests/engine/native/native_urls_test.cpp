/*
 * Checks the helpers that turn game data into URLs for the system to open. The results are
 * compared as whole strings, so a change in escaping or in the order of the query parts shows up
 * at once. Input that can't make a usable link must be answered by false or an empty optional, not
 * by a half-built URL. The mail test also feeds a built link back through the openable check, so
 * the builder and the filter have to agree.
 */
#include "engine/native/native_urls.hpp"

#include <gtest/gtest.h>

namespace {

using namespace engine;

TEST(NativeUrls, OnlyPlainHttpHttpsAndMailtoAreOpenable) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"https://example.com/a?b=1&c=%20#top", true},
      {"HTTP://example.com", true},
      {"mailto:support@example.com?subject=Hi", true},
      {"https://apps.apple.com/app/id123456789", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/x", false},
      {"https:example.com", false},
      {"https:///path", false},
      {"https://example.com/a b", false},
      {"https://example.com/\"$(reboot)\"", false},
      {"https://example.com/`id`", false},
      {"https://example.com/\n--help", false},
      {"-https://example.com", false},
      {"example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.openable) << c.url;
}

TEST(NativeUrls, MailtoEncodesEveryPart) {
  MailOptions mail;
  // The second address holds ? and &, which would start or split the query if they went in raw.
  // They must come out as %3F and %26, while @ and the comma between addresses stay.
  mail.to = {"support@example.com", "a?b&c@example.com"};
  mail.subject = "[Vantrel] [en-US] & more";
  mail.body = "line 1\nline 2; rm -rf ~";
  const std::string url = mailtoUrl(mail);
  EXPECT_EQ(url,
            "mailto:support@example.com,a%3Fb%26c@example.com"
            "?subject=%5BVantrel%5D%20%5Ben-US%5D%20%26%20more"
            "&body=line%201%0Aline%202%3B%20rm%20-rf%20~");
  EXPECT_TRUE(isOpenableUrl(url));
}

TEST(NativeUrls, HtmlBodiesBecomePlainText) {
  // The closing h1 gives one newline and each br one more, so "</h1><br /><br/>" becomes three.
  // Entities become characters in the result, so &lt;ok&gt; reads <ok> and isn't dropped as a tag.
  EXPECT_EQ(
      htmlToText("<html><body><h1>Vantrel Feedback</h1><br /><br/>_____<br/>"
                 "Please don't erase this:<br/><b>Architecture: x86</b><br />&lt;ok&gt; &amp; done</body></html>"),
      "Vantrel Feedback\n\n\n_____\nPlease don't erase this:\nArchitecture: x86\n<ok> & done");
  MailOptions mail;
  mail.subject = "s";
  mail.body = "<p>a</p>b";
  mail.isBodyHtml = true;
  // With no recipient the address part is empty but the query still follows. The closing p becomes
  // the newline seen as %0A.
  EXPECT_EQ(mailtoUrl(mail), "mailto:?subject=s&body=a%0Ab");
}

TEST(NativeUrls, StorePagesFromUsableIdsOnly) {
  struct Case {
    StoreOptions options;
    bool review;
    std::optional<std::string> url;
  };
  // The Play page needs both "google" in the list and a package id; without either the numeric id
  // leads to the App Store. An id with other characters gives no URL, since it would be pasted
  // into one.
  const Case cases[] = {
      {{"123456789", "", {"google"}}, false, "https://apps.apple.com/app/id123456789"},
      {{"123456789", "", {"google"}}, true, "https://apps.apple.com/app/id123456789?action=write-review"},
      {{"123", "com.example.game", {"google"}},
       false,
       "https://play.google.com/store/apps/details?id=com.example.game"},
      {{"123", "com.example.game", {}}, false, "https://apps.apple.com/app/id123"},
      {{"12a&x=1", "", {}}, false, std::nullopt},
      {{"", "com.example/../x", {"google"}}, false, std::nullopt},
      {{}, false, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(storePageUrl(c.options, c.review), c.url) << c.options.iOSAppId;
}

TEST(NativeUrls, ShareOnKnownServicesOnly) {
  EXPECT_EQ(shareUrl({"twitter", "Play with me - https://x.y/z", ""}),
            "https://twitter.com/intent/tweet?text=Play%20with%20me%20-%20https%3A%2F%2Fx.y%2Fz");
  // A link is joined to the text by one space before encoding, hence the %20 between them.
  EXPECT_EQ(shareUrl({"twitter", "Hi", "https://x.y"}), "https://twitter.com/intent/tweet?text=Hi%20https%3A%2F%2Fx.y");
  EXPECT_FALSE(shareUrl({"myspace", "Hi", ""}));
  EXPECT_FALSE(shareUrl({"", "Hi", ""}));
}

}  // namespace
