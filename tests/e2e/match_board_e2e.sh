#!/usr/bin/env bash
# End to end against a local backend: two players made through the backend's REST
# API play round 1 of a random match (0 against 0); the first signs in through the client, opens
# the match from home, sees the board, taps the played round for its summary (the
# round reloaded from the backend), then gives the match up (the backend cancels
# it), is back home and opens the match again for its end-of-match card.
#   match_board_e2e.sh SERVER CLIENT ART_DIR SOURCE_DIR [SHOTS_DIR [DEVICE]]
set -euo pipefail
server="$1"; client="$2"; art="$3"; source="$4"; shots="${5:-}"; device="${6:-iphone5}"

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "match_board_e2e: $*" >&2
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }; done
  exit 1
}

mkdir -p "$work/catalogue" "$work/server" "$work/res"
cp "$source/server/catalogue/data/carols.json" "$work/catalogue/"
mkfifo "$work/server.out"
"$server" --host 127.0.0.1 --port 0 --data "$work/server" --catalogue "$work/catalogue" --password-hashing fast \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
exec 3<"$work/server.out"
port=""
while IFS= read -r -t 120 line <&3; do
  echo "$line" >>"$work/server.log"
  case "$line" in
    *"listening on http://127.0.0.1:"*) port="${line##*127.0.0.1:}"; port="${port%%/*}"; break ;;
  esac
done
[ -n "$port" ] || fail "the server did not start"
cat <&3 >>"$work/server.log" &
base="http://127.0.0.1:$port/parse"

api() {  # METHOD PATH BODY [TOKEN]
  local token=()
  [ -n "${4:-}" ] && token=(-H "X-Parse-Session-Token: $4")
  curl -sS -X "$1" "$base/$2" -H "X-Parse-Application-Id: vantrel-dev-app-id" \
    -H "X-Parse-REST-API-Key: vantrel-dev-rest-key" -H "Content-Type: application/json" "${token[@]}" -d "$3"
}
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

printf '{"debug": true}\n' >"$work/res/build.json"
mkdir -p "$work/alice/documents" "$work/alice/tmp"
touch "$work/alice/documents/tuto_check"
# The first row of home's list, in content units.
row="160 215"; [ "$device" = ipad ] && row="384 368"
shot() { [ -n "$shots" ] && echo "screenshot $shots/$1.png" || true; }
cat >"$work/alice.txt" <<SCRIPT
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
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$client" --headless --device "$device" --script "$work/alice.txt" \
  --server "http://127.0.0.1:$port" --documents "$work/alice/documents" --temporary "$work/alice/tmp" \
  --resources "$work/res" --resources "$art" --resources "$source/res" >"$work/alice.log" 2>&1 ||
  fail "the client stopped: $(tail -n 3 "$work/alice.log")"

grep -q "switch scene stats_end" "$work/alice.log" || fail "home did not open the board"
grep -q "round/update" "$work/alice.log" || fail "the played round was not reloaded"
status="$(api GET "classes/Match/$match" '' "$alice_token" | jq -r .status)"
[ "$status" = "cancelled_1" ] || fail "the backend has the match as '$status', not given up by player 1"
[ "$(grep -c "switch scene home" "$work/alice.log")" -ge 2 ] || fail "the forfeit did not lead home"
[ "$(grep -c "switch scene stats_end" "$work/alice.log")" -ge 2 ] || fail "home did not open the given-up match"
grep -q "show end_match_popup" "$work/alice.log" || fail "the given-up match opened no end-of-match card"
echo "match_board_e2e: match $match shown, round summary opened, given up ($status), end-of-match card shown"
