#!/usr/bin/env bash
# Runs the alert evaluation benchmark against a private MariaDB server of its own.
# Usage: bench/alerts/run.sh [--calls N] [--new N] [--rules N] [--runs N] [--keep 1]
# PBX_BUILD_DIR picks the build folder (default build/); the benchmark must be built
# (cmake --build build --target alerts_bench).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="${PBX_BUILD_DIR:-$root/build}"
# shellcheck source=../../scripts/lib/mariadb.sh
source "$root/scripts/lib/mariadb.sh"
datadir="$build/alertsbenchdb/data"
rundir=$(mktemp -d /tmp/pbx-bench.XXXXXX)
socket="$rundir/mariadb.sock"
port=$(mariadb_free_port)
cleanup() {
  mariadb_stop "$datadir" "$socket"
  rm -rf "$rundir" "$build/alertsbenchdb"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
rm -rf "$build/alertsbenchdb"
# the server's own temporary files stay in this run's folder (its default is TMPDIR)
mkdir -p "$rundir/tmp"
TMPDIR="$rundir/tmp" mariadb_start "$datadir" "$port" "$socket" "$build/alertsbenchdb/server.log"
# A buffer pool that holds a million calls with their indexes and the raw calls, as a
# production server would have (the test servers' 256 MB would make every path read
# from disk); PBX_BENCH_BUFFER_POOL overrides it (bytes).
mariadb_sql "$socket" "set global innodb_buffer_pool_size=${PBX_BENCH_BUFFER_POOL:-2147483648}"
# The figures depend on the processors the run has (taskset narrows them) and what else runs.
echo "processors for this run: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
PBX_BENCH_DB_HOST=127.0.0.1 PBX_BENCH_DB_PORT="$port" PBX_BENCH_DB_USER=root \
  "$build/bin/alerts_bench" "$@"
