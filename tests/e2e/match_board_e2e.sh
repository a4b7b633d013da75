#!/usr/bin/env bash
# End to end against a local backend: two players made through the backend's REST
# API play round 1 of a random match (0 against 0); the first signs in through the client, opens
# the match from home, sees the board, taps the played round for its summary (the
# round reloaded from the backend), then gives the match up (the backend cancels
# it), is back home and opens the match again for its end-of-match card.
#   match_board_e2e.sh SERVER CLIENT ART_DIR SOURCE_DIR [SHOTS_DIR [DEVICE]]
set -euo pipefail
server="$1"; client="$2"; art="$3"; source="$4"; shots="${5:-}"; device="${6:-iphone5}"

name=match_board_e2e
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
start_server

answers() {  # POINTS
  local one="{\"score\":$1,\"time\":2,\"isGood\":true,\"answer\":\"a\"}"
  echo "[$one,$one,$one,$one,$one]"
}

alice="$(api POST users '{"username":"alice","password":"alice pass"}')"
bob="$(api POST users '{"username":"bob","password":"bob pass"}')"
alice_token="$(jq -r .sessionToken <<<"$alice")"; bob_token="$(jq -r .sessionToken <<<"$bob")"
[ "$alice_token" != null ] && [ "$bob_token" != null ] || fail "no accounts: $alice $bob"
match="$(api POST functions/joinAnonymousMatch '{"serverVersion":1}' "$alice_token" | jq -r .result.objectId)"
api POST functions/joinAnonymousMatch '{"serverVersion":1}' "$bob_token" >/dev/null
playlist="$(api GET classes/Playlist '' | jq -r '.results[0].objectId')"
round="$(api POST functions/choosePlaylist "{\"serverVersion\":1,\"matchId\":\"$match\",\"playlistId\":\"$playlist\"}" \
  "$alice_token" | jq -r .result.objectId)"
[ -n "$round" ] && [ "$round" != null ] || fail "no round for match $match"
for side in alice:90 bob:60; do
  token="$alice_token"; [ "${side%%:*}" = bob ] && token="$bob_token"
  api POST functions/endRound "{\"serverVersion\":1,\"roundId\":\"$round\",\"platform\":\"iphone\",\"jokers\":{},\"answers\":$(answers "${side##*:}")}" \
    "$token" >"$work/end.json"
  grep -q '"result"' "$work/end.json" || fail "round 1 of ${side%%:*} was not recorded: $(cat "$work/end.json")"
done

mkdir -p "$work/alice/documents" "$work/alice/tmp"
touch "$work/alice/documents/tuto_check"
# The first row of home's list, in content units.
row="160 215"; [ "$device" = ipad ] && row="384 368"
shot() { [ -n "$shots" ] && echo "screenshot $shots/$1.png" || true; }
run_client alice "$(cat <<SCRIPT
wait 1500
tap buttonAlreadyRegistered
wait 1200
tap fieldId
wait 300
type alice
tap fieldPwd
wait 300
type alice pass
tap buttonLogin
wait 8000
tap ok_btn
wait 800
$(shot home_list)
tap $row
wait 2500
$(shot board)
tap touchzone_cat_1
wait 3000
$(shot summary)
tap close_btn
wait 800
tap btnSurrender
wait 800
$(shot surrender)
tap left_btn
wait 4000
$(shot home)
tap $row
wait 2500
$(shot end_match)
tap close_btn
wait 800
SCRIPT
)"

grep -q "switch scene stats_end" "$work/alice.log" || fail "home did not open the board"
grep -q "round/update" "$work/alice.log" || fail "the played round was not reloaded"
status="$(api GET "classes/Match/$match" '' "$alice_token" | jq -r .status)"
[ "$status" = "cancelled_1" ] || fail "the backend has the match as '$status', not given up by player 1"
[ "$(grep -c "switch scene home" "$work/alice.log")" -ge 2 ] || fail "the forfeit did not lead home"
[ "$(grep -c "switch scene stats_end" "$work/alice.log")" -ge 2 ] || fail "home did not open the given-up match"
grep -q "show end_match_popup" "$work/alice.log" || fail "the given-up match opened no end-of-match card"
echo "match_board_e2e: match $match shown, round summary opened, given up ($status), end-of-match card shown"
