/*
 * Exercises the social network served under /graph and its link to the player accounts under
 * /parse. Tests log in there with a name and password, then use the token either on further /graph
 * requests or as the credential of a sign-in or account link. Both sides run in one server and
 * follow clock_, so a log-out or an expiry on the graph side shows at once in sign-ins. Who has
 * logged in decides which friends count as players, so the order of log-ins matters.
 */
#include <gtest/gtest.h>

#include <set>

#include "server_fixture.hpp"
#include "social/social_graph.hpp"

namespace backend::testing {
namespace {

class SocialGraphTest : public ServerTest {
 protected:
  // Sends the token as a bearer header and none of the /parse keys. The body goes out with POST
  // alone; GET and DELETE ignore it, which is why callers pass {} there.
  Reply graph(const std::string& method, const std::string& path, const Value& body = Value::object(),
              const std::string& token = {}) {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    const std::string url = "/graph/" + path;
    if (method == "GET") return toReply(client_->Get(url.c_str(), h));
    if (method == "DELETE") return toReply(client_->Delete(url.c_str(), h));
    return toReply(client_->Post(url.c_str(), h, body.dump(), "application/json"));
  }
  // A log-in through the stand-in, as the game's log-in dialog makes it.
  std::string logIn(const std::string& username, const std::string& password, const std::string& scope = "") {
    const Reply reply = graph("POST", "oauth/access_token",
                              {{"username", username}, {"password", password}, {"client_id", "app"}, {"scope", scope}});
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body.value("access_token", "");
  }
  // Joins the two sides: a token from logIn is presented to /parse/users as proof of the account
  // `id`.
  Reply socialSignIn(const std::string& id, const std::string& token) {
    return post("/users",
                {{"authData",
                  {{"facebook", {{"id", id}, {"access_token", token}, {"expiration_date", "2030-01-01T00:00:00Z"}}}}}});
  }
};

TEST_F(SocialGraphTest, SignInNeedsATokenTheStandInIssuedToThatVeryAccount) {
  const std::string ada = logIn("ada", "ada-social", "public_profile,user_friends");
  ASSERT_FALSE(ada.empty());
  EXPECT_EQ(graph("POST", "oauth/access_token", {{"username", "ada"}, {"password", "wrong"}}).status, 400);

  const Reply me = graph("GET", "me", {}, ada);
  EXPECT_EQ(me.body["id"], "100001");
  EXPECT_EQ(me.body["name"], "Ada Lovelace");

  const Reply first = socialSignIn("100001", ada);
  EXPECT_EQ(first.status, 201) << first.body.dump();
  // 200 instead of 201 shows that the second sign-in found the user and did not create another.
  EXPECT_EQ(socialSignIn("100001", ada).status, 200) << "the same account again";
  struct Case {
    const char* name;
    std::string id;
    std::string token;
  };
  // Ada's token is real but speaks for 100001 only, so it fails with any other id, and her own id
  // fails with a token that was never issued. Each case has one half right.
  const Case refused[] = {{"someone else's id", "100002", ada},
                          {"a made-up token", "100001", "EAAVmadeup"},
                          {"a friend who never logged in", "200001", ada}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const Reply reply = socialSignIn(c.id, c.token);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.body["code"], 101);
  }

  // Linking an account checks the same way.
  const Account player = signUp("player-one");
  // The id is ben's but the token is ada's, so the link is refused. The same id with ben's own
  // token is accepted just below.
  const Value stolen = {{"facebook", {{"id", "100002"}, {"access_token", ada}}}};
  EXPECT_EQ(put("/users/" + player.id, {{"authData", stolen}}, player.token).body["code"], 101);
  const std::string ben = logIn("ben", "ben-social");
  const Reply linked = put("/users/" + player.id,
                           {{"authData", {{"facebook", {{"id", "100002"}, {"access_token", ben}}}}}}, player.token);
  EXPECT_EQ(linked.status, 200) << linked.body.dump();

  // A token ends with a log-out, and by itself after its lifetime.
  EXPECT_EQ(graph("DELETE", "oauth/access_token", {}, ada).status, 200);
  // The log-out ends the token on both sides, each with its own answer: 404 from the sign-in, 401
  // from the graph.
  EXPECT_EQ(socialSignIn("100001", ada).status, 404);
  EXPECT_EQ(graph("GET", "me", {}, ada).status, 401);
  // The lifetime is in seconds and the clock in milliseconds; one second more puts the time
  // clearly past the end. Ben never logged out, so age alone ends his token.
  clock_->advance((social::SocialGraph::kTokenLifetimeSeconds + 1) * 1000);
  EXPECT_EQ(socialSignIn("100002", ben).status, 404);
}

TEST_F(SocialGraphTest, FriendListsComeInPagesAndSplitByWhetherFriendsPlay) {
  const std::string ada = logIn("ada", "ada-social");
  // The token is not needed: having logged in is what moves ben from the invitable friends to the
  // playing ones.
  logIn("ben", "ben-social");
  Value playing = graph("GET", "me/friends", {}, ada).body;
  std::vector<std::string> ids;
  for (const Value& f : playing["data"]) ids.push_back(f["id"]);
  // ben has logged in, cleo and dan have not yet; the configured accounts count as players.
  EXPECT_EQ(ids, (std::vector<std::string>{"100002", "fb-100", "fb-200"}));
  EXPECT_FALSE(playing["paging"].contains("next"));

  std::vector<std::string> invitable;
  std::string path = "me/invitable_friends";
  // An empty path ends the walk. The cap of ten pages keeps a "next" link that leads back to
  // itself from looping for ever.
  for (int pages = 0; pages < 10 && !path.empty(); ++pages) {
    const Value page = graph("GET", path, {}, ada).body;
    for (const Value& f : page["data"]) invitable.push_back(f["id"]);
    const std::string next = page["paging"].value("next", "");
    // The link is a full address, while graph() adds "/graph/" itself. Skipping those 7 characters
    // turns ".../graph/me/invitable_friends?..." into "me/invitable_friends?...".
    path = next.empty() ? "" : next.substr(next.find("/graph/") + 7);
    EXPECT_EQ(next.find(ada), std::string::npos) << "no token in the address";
  }
  // 2 + 60 = 62 over all pages, so a friend lost or repeated at a page border shows up here.
  ASSERT_EQ(invitable.size(), 62u) << "cleo, dan and the sixty who never played";
  EXPECT_EQ(invitable.front(), "inv-100003");
  EXPECT_EQ(invitable.back(), "inv-200060");
}

TEST_F(SocialGraphTest, AppRequestsReachFriendsOnly) {
  const std::string ada = logIn("ada", "ada-social");
  const std::string ben = logIn("ben", "ben-social");
  // One request may name several friends, separated by commas, and may mix a player's plain id
  // with the "inv-" id of someone who does not play yet. The answer lists them as an array.
  const Reply sent =
      graph("POST", "me/apprequests",
            {{"to", "100002,inv-200007"}, {"message", "a life for you"}, {"data", "invite_friends"}}, ada);
  ASSERT_EQ(sent.status, 200) << sent.body.dump();
  EXPECT_EQ(sent.body["to"], (Value{"100002", "inv-200007"}));
  const Value received = graph("GET", "me/apprequests", {}, ben).body["data"];
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["from"], "100001");
  EXPECT_EQ(received[0]["message"], "a life for you");
  EXPECT_EQ(graph("POST", "me/apprequests", {{"to", "999"}}, ada).status, 400) << "not a friend";
}

TEST_F(SocialGraphTest, StoriesNeedThePublishPermissionAndFeedPostsDoNot) {
  // The scope leaves out publish_actions, so the story below is refused while the plain feed post
  // goes through.
  const std::string ada = logIn("ada", "ada-social", "public_profile");
  const Value story = {{"game", "https://og/vtl.php?type=wongame"}, {"fb:explicitly_shared", "true"}};
  const Reply refused = graph("POST", "me/vantrel:win", story, ada);
  EXPECT_EQ(refused.status, 403);
  // This 200 is the error code inside the body and has nothing to do with the HTTP status, which
  // is 403.
  EXPECT_EQ(refused.body["error"]["code"], 200);
  EXPECT_EQ(graph("POST", "me/feed", {{"link", "https://og/vtl.php"}}, ada).status, 200);

  // An existing token takes the place of name and password here. The new token keeps the old
  // permission and adds the one asked for.
  const Reply more = graph("POST", "oauth/access_token", {{"access_token", ada}, {"scope", "publish_actions"}});
  ASSERT_EQ(more.status, 200);
  const std::string extended = more.body["access_token"];
  const Value permissions = graph("GET", "me/permissions", {}, extended).body["data"];
  EXPECT_EQ(permissions, (Value{{{"permission", "public_profile"}, {"status", "granted"}},
                                {{"permission", "publish_actions"}, {"status", "granted"}}}));
  EXPECT_EQ(graph("POST", "me/vantrel:win", story, extended).status, 200);
  // The link posted with the old token and the story posted with the new one. The feed stays with
  // the account when the token changes, and the refused story left no entry.
  EXPECT_EQ(graph("GET", "me/feed", {}, extended).body["data"].size(), 2u);
  EXPECT_EQ(graph("GET", "me", {}, ada).status, 401) << "the extended token replaces the old one";
}

TEST_F(SocialGraphTest, FriendsPicturesAreServedAndStoryPicturesAreStaged) {
  const std::string ada = logIn("ada", "ada-social");
  logIn("ben", "ben-social");
  // Every friend record, playing or not, points at a picture the stand-in serves.
  std::vector<std::string> urls;
  for (const char* list : {"me/friends", "me/invitable_friends"}) {
    const Value page = graph("GET", list, {}, ada).body;
    for (const Value& f : page["data"]) urls.push_back(f["picture"]["data"]["url"]);
  }
  // Guards the loop below, which would pass without checking anything if the lists came back
  // empty.
  ASSERT_GE(urls.size(), 4u);
  std::set<std::string> pictures;
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    // Keeps "/graph/" in the path, unlike the paging test, because client_ is called directly and
    // adds nothing.
    const std::string path = url.substr(url.find("/graph/"));
    EXPECT_EQ(url.find(ada), std::string::npos) << "no token in the address";
    // Followed without a token, as the picture widget downloads it.
    const auto got = client_->Get(path.c_str());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->get_header_value("Content-Type"), "image/svg+xml");
    EXPECT_EQ(got->body.rfind("<svg", 0), 0u);
    // A set drops equal pictures, so its size counts the different ones; the check after the loop
    // needs at least two.
    pictures.insert(got->body);
    EXPECT_EQ(client_->Get(path.c_str())->body, got->body) << "the same picture each time";
  }
  EXPECT_GT(pictures.size(), 1u) << "friends do not all look alike";
  EXPECT_EQ(client_->Get("/graph/999999/picture")->status, 404);

  // A story's picture: the bytes themselves, under the player's token.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x');
  httplib::Headers auth = {{"Authorization", "Bearer " + ada}};
  // The body is the raw image with its own content type, so graph(), which sends JSON, cannot be
  // used.
  const auto staged = client_->Post("/graph/me/staging_resources", auth, png, "image/png");
  ASSERT_TRUE(staged);
  ASSERT_EQ(staged->status, 200) << staged->body;
  const Value answer = Value::parse(staged->body);
  EXPECT_EQ(answer["uri"].get<std::string>().rfind("fbstaging://", 0), 0u);
  const Value kept = graph("GET", "me/staging_resources", {}, ada).body["data"];
  ASSERT_EQ(kept.size(), 1u);
  // 8 signature bytes and 300 of filling make 308. The signature contains line breaks and a byte
  // above 127, so an equal size also shows that the upload was not altered as text.
  EXPECT_EQ(kept[0]["bytes"], png.size());
  EXPECT_EQ(kept[0]["type"], "image/png");
  // The first lacks the token and answers 401; the second has it but sends an empty body and
  // answers 400.
  EXPECT_EQ(client_->Post("/graph/me/staging_resources", png, "image/png")->status, 401) << "no token";
  EXPECT_EQ(client_->Post("/graph/me/staging_resources", auth, "", "image/png")->status, 400) << "no picture";
}

}  // namespace
}  // namespace backend::testing
