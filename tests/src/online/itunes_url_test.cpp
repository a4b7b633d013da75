/*
 * Checks two steps of a song link lookup: the search address that musicSearchUrl builds from the
 * config, and the link that getItunesUrl hands to its callback. The fixture puts a loopback
 * address in the config, each case routes a canned answer for it, and lookUp sends the request,
 * runs the loop and returns what the callback stored.
 */
#include "online/itunes_url.hpp"

#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

class ItunesUrlTest : public CoreFixture {
 protected:
  static constexpr const char* kSearch = "http://127.0.0.1:9/search";
  ItunesUrlTest() { config()["musicStore"]["searchUrl"] = kSearch; }

  std::optional<std::string> lookUp(const std::string& term, const std::string& kind) {
    // The starting text tells a callback that never ran from one that ran without a link, because
    // nullopt is itself an expected result.
    std::optional<std::string> link = "<not called>";
    getItunesUrl(http_, config(), *services_.log, term, "FR", kind,
                 [&](std::optional<std::string> l) { link = std::move(l); });
    advance(50);
    return link;
  }
};

TEST_F(ItunesUrlTest, TheQueryTextIsPercentEncodedWithPlusForSpaces) {
  // Non-ASCII text is encoded byte by byte: è is C3 A8 in UTF-8 and becomes %C3%A8. A plus in the
  // term stays a plus.
  const std::pair<std::string, std::string> cases[] = {
      {"Frère Jacques+Traditionnel (France)", "Fr%C3%A8re+Jacques+Traditionnel+%28France%29"},
      {"AC/DC & Co?", "AC%2FDC+%26+Co%3F"},
      {"Man's #1=best", "Man%27s+%231%3Dbest"},
      {"plain-word_1.0~x", "plain-word_1.0~x"},
  };
  for (const auto& [term, encoded] : cases) {
    EXPECT_EQ(musicSearchUrl(config(), term, "FR"), std::string(kSearch) + "?term=" + encoded + "&country=FR");
  }
  EXPECT_EQ(musicSearchUrl(config(), "x", "F&R"), std::string(kSearch) + "?term=x&country=F%26R");
}

TEST_F(ItunesUrlTest, TheFirstResultGivesTheLinkOfTheKindAsked) {
  struct Case {
    const char* what;
    bool transportError;
    std::string body;
    const char* kind;
    std::optional<std::string> link;
  };
  // The two rows hold different track links, so T2 in the result would show that the wrong row was
  // read.
  const std::string two = R"({"results":[{"trackViewUrl":"T1","artistViewUrl":"A1"},{"trackViewUrl":"T2"}]})";
  const Case cases[] = {
      {"a song", false, two, "song", "T1"},
      {"an artist", false, two, "artist", "A1"},
      {"no result", false, R"({"resultCount":0,"results":[]})", "song", std::nullopt},
      {"no results field", false, R"({"resultCount":0})", "song", std::nullopt},
      {"not JSON", false, "<html>", "song", std::nullopt},
      {"an empty body", false, "", "song", std::nullopt},
      {"the field asked is missing", false, R"({"results":[{"artistViewUrl":"A1"}]})", "song", std::nullopt},
      {"no answer at all", true, "", "song", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http_.route("GET", std::string(kSearch) + "*", [&c](const engine::HttpRequest&) {
      engine::HttpResponse r;
      r.isError = c.transportError;
      r.status = c.transportError ? 0 : 200;
      r.body = c.body;
      return r;
    });
    EXPECT_EQ(lookUp("some song", c.kind), c.link);
  }
}

}  // namespace
}  // namespace vantrel::testing
