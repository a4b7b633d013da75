#!/usr/bin/env bash
# The official Parse JavaScript SDK against a local backend on a free loopback port, which
# is stopped at the end.
#   sdk_compat.sh SERVER SOURCE_DIR
set -euo pipefail
server="$1"; source="$2"
here="$source/tests/compat"
[ -d "$here/node_modules/parse" ] || { echo "sdk_compat: the SDK is not installed; run tools/deps" >&2; exit 1; }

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
  echo "sdk_compat: $*" >&2
  [ -f "$work/server.log" ] && { echo "--- server log" >&2; tail -n 40 "$work/server.log" >&2; }
  exit 1
}

# Two categories: enough for queries that tell them apart, short to seed.
mkdir -p "$work/catalogue" "$work/server"
cp "$source/server/catalogue/data/carols.json" "$source/server/catalogue/data/children.json" "$work/catalogue/"
app_id="sdk-compat-app"
js_key="sdk-compat-javascript-key"
printf '{"appId": "%s", "javascriptKey": "%s", "config": {"welcome": "hello from the compatibility test"}}\n' \
  "$app_id" "$js_key" >"$work/server/settings.json"
mkfifo "$work/server.out"
"$server" --host 127.0.0.1 --port 0 --data "$work/server" --catalogue "$work/catalogue" --password-hashing fast \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
exec 3<"$work/server.out"
port=""
# The server says where it listens once it is ready (reads block until then, bounded).
while IFS= read -r -t 120 line <&3; do
  echo "$line" >>"$work/server.log"
  case "$line" in
    *"listening on http://127.0.0.1:"*) port="${line##*127.0.0.1:}"; port="${port%%/*}"; break ;;
  esac
done
[ -n "$port" ] || fail "the server did not start"
cat <&3 >>"$work/server.log" &

cd "$here"
node sdk_compat.test.mjs "http://127.0.0.1:$port/parse" "$app_id" "$js_key" || fail "the SDK's checks failed"
