#!/usr/bin/env bash
# End to end against a local backend: a first start of the headless client goes
# through the tutorial, creates an account from the menu and lands on home with a
# session file; a second client asks for a password reset, then signs the same
# account in through the log-in form.
#   sign_in_e2e.sh SERVER CLIENT ART_DIR SOURCE_DIR
# The server listens on a free loopback port and is stopped at the end.
set -euo pipefail
server="$1"; client="$2"; art="$3"; source="$4"

name=sign_in_e2e
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
start_server

# A field of the session file (a flat JSON record of texts).
session_field() {  # FILE KEY
  sed -n "s/.*\"$2\"[[:space:]]*:[[:space:]]*\"\\([^\"]*\\)\".*/\\1/p" "$1"
}

# The backend's own word on a session token: the user it belongs to.
whoami() {  # TOKEN
  exec 5<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET /parse/users/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Parse-Application-Id: vantrel-dev-app-id\r\nX-Parse-REST-API-Key: vantrel-dev-rest-key\r\nX-Parse-Session-Token: %s\r\nConnection: close\r\n\r\n' "$1" >&5
  local answer
  answer="$(cat <&5)"
  exec 5<&-
  printf '%s' "$answer"
}

check_signed_in() {  # NAME USERNAME
  local cookie="$work/$1/documents/connection_cookie.json"
  [ -f "$cookie" ] || fail "$1: no session file"
  grep -q "switch scene home" "$work/$1.log" || fail "$1: never went to home"
  local token
  token="$(session_field "$cookie" sessionToken)"
  [ -n "$token" ] || fail "$1: the session file holds no token"
  whoami "$token" | grep -q "\"username\":\"$2\"" || fail "$1: the backend does not know the session of $2"
  # Secrets never reach a log line.
  ! grep -qF -e "s3cret pass" -e "$token" "$work/$1.log" || fail "$1: a secret in the log"
  session_field "$cookie" objectId
}

# First start: the tutorial, the menu, the account form, home.
run_client first "
wait 1500
tap begin_btn
wait 600
tap screen
wait 600
tap screen
wait 600
tap screen
wait 600
tap screen
wait 1200
tap buttonCreateAccount
wait 1200
tap fieldId
wait 300
type e2e_player
tap fieldPwd
wait 300
type s3cret pass
tap fieldMail
wait 300
type player@example.com
tap buttonCreateAccount
wait 8000"
[ -f "$work/first/documents/tuto_check" ] || fail "first: the tutorial left no marker"
grep -q "switch scene menu" "$work/first.log" || fail "first: the tutorial did not lead to the menu"
grep -q "switch scene create_account" "$work/first.log" || fail "first: the menu did not open the account form"
account="$(check_signed_in first e2e_player)"

# Second client, past its tutorial: a password reset, then the log-in form.
mkdir -p "$work/second/documents"
cp "$work/first/documents/tuto_check" "$work/second/documents/"
run_client second "
wait 1500
tap buttonAlreadyRegistered
wait 1200
tap buttonPwdForgotten
wait 1200
tap fieldMail
wait 300
type player@example.com
tap buttonResetPwd
wait 8000
tap fieldId
wait 300
type e2e_player
tap fieldPwd
wait 300
type s3cret pass
tap buttonLogin
wait 8000"
ls "$work/server/outbox/"* >/dev/null 2>&1 || fail "second: the backend sent no reset mail"
grep -q "switch scene password" "$work/second.log" || fail "second: the log-in form did not open the reset form"
again="$(check_signed_in second e2e_player)"
[ "$again" = "$account" ] || fail "the log-in signed in $again, not the account $account"
echo "sign_in_e2e: account $account created, reset mail sent, signed in again"
