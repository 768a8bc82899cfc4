#!/usr/bin/env bash
# The shared server script starts a server from relative folders (as the benchmarks'
# documented "PBX_BUILD_DIR=build ..." gives them) and with a stock server's settings,
# and chooses another port when the one it chose was taken before the server bound it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../scripts/lib/mariadb.sh
source "$root/scripts/lib/mariadb.sh"
work=$(mktemp -d /tmp/pbx-script-test.XXXXXX)
cleanup() {
  (cd "$work" && mariadb_stop rel/data rel/server.sock)
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
port=$(mariadb_free_port)
mariadb_start rel/data "$port" rel/server.sock rel/server.log "${mariadb_stock_options[@]}"
cd /
settings=$(mariadb --no-defaults --socket="$work/rel/server.sock" -uroot -N -B \
  -e "select @@datadir, @@character_set_server, @@max_heap_table_size, @@lower_case_table_names, @@sql_mode, @@tmpdir")
# The temporary folder is the server's own: a server clears the "#sql" files of its temporary
# folder when it starts, so a shared /tmp would lose another running server's temporary tables.
expected=$(printf '%s/\tutf8mb4\t16777216\t1\t\t%s' "$work/rel/data" "$work/rel/data.tmp")
if [[ "$settings" != "$expected" ]]; then
  echo "unexpected server settings: $settings (expected: $expected)" >&2
  exit 1
fi
echo "server started from relative folders: $settings"

# A port taken between its choice and the start (another run's server) is chosen again.
# (The choice runs in a subshell, so the stand-in counts its calls in a file.)
# Later choices are the real ones: a fixed port could be another program's at that moment
# (a client's connection from the same range, with many suites at once).
taken=$port
eval "real_free_port() $(declare -f mariadb_free_port | tail -n +2)"
mariadb_free_port() {
  echo x >>"$work/picks"
  if [[ $(wc -l <"$work/picks") -eq 1 ]]; then echo "$taken"; else real_free_port; fi
}
second_port=""
mariadb_start_on_free_port second_port "$work/second/data" "$work/second/server.sock" "$work/second/server.log" \
  "${mariadb_stock_options[@]}"
trap '(cd "$work" && mariadb_stop rel/data rel/server.sock); mariadb_stop "$work/second/data" "$work/second/server.sock"; rm -rf "$work"' EXIT
picks=$(wc -l <"$work/picks")
if [[ "$second_port" == "$taken" || -z "$second_port" || $picks -ne 2 ]]; then
  echo "the second server did not move to another port (port '$second_port', $picks choices)" >&2
  exit 1
fi
mariadb-admin --no-defaults --socket="$work/second/server.sock" -uroot ping >/dev/null
echo "a taken port was chosen again: $taken -> $second_port"
