#!/usr/bin/env bash
# The official Parse JavaScript SDK against a local backend on a free loopback port, which
# is stopped at the end.
#   sdk_compat.sh SERVER SOURCE_DIR
set -euo pipefail
server="$1"; source="$2"
here="$source/tests/compat"
[ -d "$here/node_modules/parse" ] || { echo "sdk_compat: the SDK is not installed; run tools/deps" >&2; exit 1; }

name=sdk_compat
# shellcheck source=../e2e/e2e_lib.sh
source "$source/tests/e2e/e2e_lib.sh"

# Two categories: enough for queries that tell them apart, short to seed.
mkdir -p "$work/catalogue" "$work/server"
cp "$source/server/catalogue/data/children.json" "$work/catalogue/"
app_id="sdk-compat-app"
js_key="sdk-compat-javascript-key"
printf '{"appId": "%s", "javascriptKey": "%s", "config": {"welcome": "hello from the compatibility test"}}\n' \
  "$app_id" "$js_key" >"$work/server/settings.json"
start_server

cd "$here"
node sdk_compat.test.mjs "http://127.0.0.1:$port/parse" "$app_id" "$js_key" || fail "the SDK's checks failed"
