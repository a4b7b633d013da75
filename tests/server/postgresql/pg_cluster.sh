#!/usr/bin/env bash
# A throw-away PostgreSQL cluster on a free loopback port, for the tests and the load runs.
#   pg_cluster.sh start STATE [durable]   initdb in a new temporary folder and start it
#   pg_cluster.sh stop STATE              stop it and remove the folder
# STATE is a file that receives the cluster's folder and port ("dir=... port=...").
# Without "durable" nothing is synced to disk: the data is thrown away anyway.
set -euo pipefail

bin=$(pg_config --bindir 2>/dev/null || true)
[ -x "$bin/initdb" ] || bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg_cluster: PostgreSQL server binaries not found (tools/deps installs them)" >&2; exit 1; }

# The server refuses to run as root: it then runs as the postgres user.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

action=${1:?start or stop}
state=${2:?state file}

case "$action" in
  start)
    # A cluster left by an interrupted run goes first.
    [ -f "$state" ] && "$0" stop "$state"
    dir=$(mktemp -d /tmp/vantrel-pg-XXXXXX)
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust --locale=C --encoding=UTF8 >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    sync_options="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [ "${3:-}" = durable ] && sync_options="-c synchronous_commit=off"
    for attempt in 1 2 3 4 5 6 7 8; do
      port=$((20000 + (RANDOM * 32768 + RANDOM) % 30000))
      if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=500 $sync_options" >/dev/null; then
        echo "dir=$dir port=$port" >"$state"
        exit 0
      fi
    done
    cat "$dir/server.log" >&2
    rm -rf "$dir"
    exit 1
    ;;
  stop)
    [ -f "$state" ] || exit 0
    dir=$(sed -n 's/^dir=\([^ ]*\) .*/\1/p' "$state")
    case "$dir" in /tmp/vantrel-pg-*) ;; *) echo "pg_cluster: bad state file $state" >&2; exit 1 ;; esac
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir" "$state"
    ;;
  *)
    echo "pg_cluster: start or stop" >&2
    exit 2
    ;;
esac
