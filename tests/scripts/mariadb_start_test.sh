#!/usr/bin/env bash
# The shared server script starts a server from relative folders (as the benchmarks'
# documented "PBX_BUILD_DIR=build ..." gives them) and with a stock server's settings.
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
  -e "select @@datadir, @@character_set_server, @@max_heap_table_size, @@lower_case_table_names, @@sql_mode")
expected=$(printf '%s/\tutf8mb4\t16777216\t1\t' "$work/rel/data")
if [[ "$settings" != "$expected" ]]; then
  echo "unexpected server settings: $settings (expected: $expected)" >&2
  exit 1
fi
echo "server started from relative folders: $settings"
