#!/usr/bin/env bash
# End to end against a local backend: two clients play one match from their screens.
# Alice signs up, asks for a random opponent, picks a free category and plays round 1
# (set-up, 3-2-1, five questions, upload) and sees its summary on the board; Bob signs
# up, asks for a random opponent, is given Alice's match and plays the same round.
# The backend then holds both players' five answers for that round.
#   play_match_e2e.sh SERVER CLIENT ART_DIR SOURCE_DIR [SHOTS_DIR]
set -euo pipefail
server="$1"; client="$2"; art="$3"; source="$4"; shots="${5:-}"

name=play_match_e2e
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
# The category choice offers three free categories, so the catalogue needs more than one.
mkdir -p "$work/catalogue"
for category in carols hymns children classical; do
  cp "$source/server/catalogue/data/$category.json" "$work/catalogue/"
done
start_server

shot() { [ -n "$shots" ] && echo "screenshot $shots/$1.png" || true; }
sign_up() {  # NAME
  cat <<SCRIPT
wait 1500
tap buttonCreateAccount
wait 1200
tap fieldId
wait 300
type $1
tap fieldPwd
wait 300
type $1 pass
tap fieldMail
wait 300
type $1@example.com
tap buttonCreateAccount
wait 8000
tap ok_btn
wait 800
tap newGame
wait 2000
tap btnRandom
wait 4000
SCRIPT
}
# The set-up (at least 3 s), the 3-2-1, then five answers, each tapped on the second
# row (points, right or wrong), then the upload and the board with its summary.
play_round() {  # WHO
  cat <<SCRIPT
wait 5000
$(shot "$1_countdown")
wait 4000
tap 160 290
$(shot "$1_answered")
wait 2600
tap 160 290
wait 2600
tap 160 290
wait 2600
tap 160 290
wait 2600
tap 160 290
wait 8000
$(shot "$1_board")
SCRIPT
}

for who in alice bob; do
  mkdir -p "$work/$who/documents"
  touch "$work/$who/documents/tuto_check"
done
# Alice is first, so she chooses the category: past the two tutorial bubbles, the
# first free category's Play button.
run_client alice "$(sign_up alice)
$(shot alice_categories)
tap 160 300
wait 1000
tap 160 300
wait 1000
tap 262 136
$(play_round alice)"
run_client bob "$(sign_up bob)
$(play_round bob)"

for who in alice bob; do
  for scene in new_game game_loading countdownLoading game stats_end; do
    grep -q "switch scene $scene" "$work/$who.log" || fail "$who never reached $scene"
  done
done
grep -q "switch scene choose_category" "$work/alice.log" || fail "alice chose no category"
! grep -q "switch scene choose_category" "$work/bob.log" || fail "bob was asked for a category in round 1"

token="$(jq -r .sessionToken "$work/alice/documents/connection_cookie.json")"
[ -n "$token" ] && [ "$token" != null ] || fail "alice has no session"
lookup() {  # CLASS WHERE
  curl -sS -G "$base/classes/$1" -H "X-Parse-Application-Id: vantrel-dev-app-id" \
    -H "X-Parse-REST-API-Key: vantrel-dev-rest-key" -H "X-Parse-Session-Token: $token" \
    --data-urlencode "where=$2"
}
matches="$(lookup Match '{}')"
[ "$(jq '.results | length' <<<"$matches")" = 1 ] || fail "the backend has not one match: $matches"
match="$(jq -r '.results[0].objectId' <<<"$matches")"
rounds="$(lookup Round "{\"match\":{\"__type\":\"Pointer\",\"className\":\"Match\",\"objectId\":\"$match\"}}")"
for side in answers1 answers2; do
  count="$(jq "[.results[] | select(.$side != null) | .$side | length] | max // 0" <<<"$rounds")"
  [ "$count" = 5 ] || fail "round 1 holds $count answers in $side: $rounds"
done
echo "play_match_e2e: match $match, round 1 played by both clients from their screens"
