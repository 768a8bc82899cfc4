# Private MariaDB servers for tests and for the main job.
# Sourced by scripts/test and scripts/run; each server has its own data folder,
# port on 127.0.0.1 and socket, case-insensitive table names and no strict SQL mode.

# The settings of the servers the tests, benchmarks and the main job use unless told
# otherwise: the database's code page as the server's, a larger buffer pool and no
# flush at every commit.
mariadb_tuned_options=(
  --character-set-server=cp1251 --collation-server=cp1251_general_ci
  --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 --skip-log-bin
)
# A server as Debian installs it (utf8mb4, 16 MB memory tables, 128 MB buffer pool,
# a flush at every commit) with only what the programs require on top (see mariadb_start).
mariadb_stock_options=(--character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci)

# A TCP port on 127.0.0.1 that nothing listens on.
mariadb_free_port() {
  local port
  for _ in $(seq 1 200); do
    # Below the kernel's ephemeral range (32768 and up), where client connections take
    # their local ports and could take a chosen port before the server binds it.
    port=$((20000 + RANDOM % 12700))
    if ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

# mariadb_start DATADIR PORT SOCKET LOGFILE [OPTION...]: initialises DATADIR when new and
# starts the server with OPTIONs (default: mariadb_tuned_options). Relative paths are
# taken from the current folder.
mariadb_start() {
  local datadir port=$2 socket logfile
  datadir=$(realpath -m -- "$1")
  socket=$(realpath -m -- "$3")
  logfile=$(realpath -m -- "$4")
  shift 4
  local options=("$@")
  [[ ${#options[@]} -gt 0 ]] || options=("${mariadb_tuned_options[@]}")
  local user; user=$(id -un)
  # Each server keeps its temporary files in a folder of its own: a server removes every "#sql"
  # file of its temporary folder when it starts, which would take the temporary tables of
  # another private server sharing /tmp from under a running test.
  local tmpdir="$datadir.tmp"
  mkdir -p "$datadir" "$tmpdir" "$(dirname "$socket")" "$(dirname "$logfile")"
  if [[ ! -d "$datadir/mysql" ]]; then
    # The bootstrap server clears its temporary folder too: it gets the server's own.
    mariadb-install-db --no-defaults --datadir="$datadir" --user="$user" --tmpdir="$tmpdir" \
      --auth-root-authentication-method=normal --skip-test-db \
      --lower-case-table-names=1 >"$logfile.install" 2>&1 || {
      echo "mariadb-install-db failed; see $logfile.install:" >&2
      tail -n 20 "$logfile.install" >&2
      return 1
    }
  fi
  mariadbd --no-defaults --datadir="$datadir" --user="$user" \
    --port="$port" --bind-address=127.0.0.1 --socket="$socket" \
    --pid-file="$datadir/mariadbd.pid" --log-error="$logfile" --tmpdir="$tmpdir" \
    --lower-case-table-names=1 --sql-mode="" --skip-name-resolve \
    "${options[@]}" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1 120); do
    if mariadb-admin --no-defaults --socket="$socket" -uroot ping >/dev/null 2>&1; then
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the database server did not start; see $logfile" >&2
      tail -n 20 "$logfile" >&2 || true
      return 1
    fi
    sleep 0.5
  done
  echo "the database server did not answer in time; see $logfile" >&2
  return 1
}

# mariadb_start_on_free_port VAR DATADIR SOCKET LOGFILE [OPTION...]: mariadb_start on a free port,
# chosen again when another run took the port between the choice and the start (parallel
# test runs, benchmarks); sets the variable named VAR to the port.
mariadb_start_on_free_port() {
  # (The locals have names of their own: a caller's variable of the same name would be hidden.)
  local -n started_port=$1
  local datadir=$2 socket=$3 logfile=$4
  shift 4
  local candidate
  for _ in 1 2 3 4 5; do
    candidate=$(mariadb_free_port) || return 1
    rm -f "$logfile"
    if mariadb_start "$datadir" "$candidate" "$socket" "$logfile" "$@"; then
      started_port=$candidate
      return 0
    fi
    grep -q -E 'Address already in use|Bind on TCP/IP port' "$logfile" 2>/dev/null || return 1
    echo "port $candidate was taken meanwhile; trying another" >&2
  done
  echo "no port could be bound; see $logfile" >&2
  return 1
}

# mariadb_stop DATADIR SOCKET: stops the server of DATADIR, waiting for it to end.
mariadb_stop() {
  local datadir=$1 socket=$2
  local pidfile="$datadir/mariadbd.pid"
  [[ -f "$pidfile" ]] || return 0
  local pid; pid=$(cat "$pidfile" 2>/dev/null || true)
  mariadb-admin --no-defaults --socket="$socket" -uroot shutdown >/dev/null 2>&1 || kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 60); do
    [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.5
  done
  kill -9 "$pid" 2>/dev/null || true
}

# mariadb_sql SOCKET SQL: runs SQL as the server's root over the socket.
mariadb_sql() {
  mariadb --no-defaults --socket="$1" -uroot -e "$2"
}
