# Shared by the end-to-end scripts: a work folder removed at exit, a local backend on
# a free loopback port, its REST API, and the headless client run with a script.
# The caller sets `name`, `server`, `client`, `art`, `source` (and may set `device`)
# before sourcing this file.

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
  echo "$name: $*" >&2
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }; done
  exit 1
}

# One category keeps the server's seeding short.
start_server() {
  mkdir -p "$work/catalogue" "$work/server" "$work/res"
  cp "$source/server/catalogue/data/carols.json" "$work/catalogue/"
  mkfifo "$work/server.out"
  "$server" --host 127.0.0.1 --port 0 --data "$work/server" --catalogue "$work/catalogue" --password-hashing fast \
    >"$work/server.out" 2>"$work/server.log" &
  server_pid=$!
  exec 3<"$work/server.out"
  port=""
  # The server says where it listens once it is ready (reads block until then, bounded).
  local line
  while IFS= read -r -t 120 line <&3; do
    echo "$line" >>"$work/server.log"
    case "$line" in
      *"listening on http://127.0.0.1:"*) port="${line##*127.0.0.1:}"; port="${port%%/*}"; break ;;
    esac
  done
  [ -n "$port" ] || fail "the server did not start"
  # Keep reading what it prints, so that it never blocks on a full pipe.
  cat <&3 >>"$work/server.log" &
  base="http://127.0.0.1:$port/parse"
  # The client prints every log line, which tell the scenes it went through (a build
  # file in a resource folder of its own, read first).
  printf '{"debug": true}\n' >"$work/res/build.json"
}

api() {  # METHOD PATH BODY [TOKEN]
  local token=()
  [ -n "${4:-}" ] && token=(-H "X-Parse-Session-Token: $4")
  curl -sS -X "$1" "$base/$2" -H "X-Parse-Application-Id: vantrel-dev-app-id" \
    -H "X-Parse-REST-API-Key: vantrel-dev-rest-key" -H "Content-Type: application/json" "${token[@]}" -d "$3"
}

run_client() {  # NAME SCRIPT [DEVICE]
  local who="$1"
  mkdir -p "$work/$who/documents" "$work/$who/tmp"
  printf '%s\n' "$2" >"$work/$who.txt"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$client" --headless --device "${3:-${device:-iphone5}}" \
    --script "$work/$who.txt" --server "http://127.0.0.1:$port" --documents "$work/$who/documents" \
    --temporary "$work/$who/tmp" --resources "$work/res" --resources "$art" --resources "$source/res" \
    >>"$work/$who.log" 2>&1 || fail "the $who client stopped: $(tail -n 3 "$work/$who.log")"
}
