#!/usr/bin/env bash
# cdr-initdb on the test server: a password as an argument, or in a file others may read,
# is refused before anything is made; from standard input it becomes the first
# administrator's; the collector gets its own account in [COLLECTOR] (kept when run again)
# that stores calls and reads nothing else.
#   cdr_initdb_test.sh CDR-INITDB
set -euo pipefail
initdb=$1
if [[ -z "${PBX_TEST_DB_SOCKET:-}" ]]; then
  echo "no test server (PBX_TEST_DB_SOCKET): skipped"
  exit 77
fi
work=$(mktemp -d /tmp/pbx-initdb-test.XXXXXX)
db="t_initdb_$$"
app="ia_$$"
collector="ic_$$"
root_sql() { mariadb --no-defaults --socket="$PBX_TEST_DB_SOCKET" -u"${PBX_TEST_DB_USER:-root}" -N -B "$@"; }
cleanup() {
  root_sql -e "drop database if exists $db; drop user if exists '$app'@'127.0.0.1', '$collector'@'127.0.0.1'" || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
run() {
  "$initdb" --socket "$PBX_TEST_DB_SOCKET" --port "$PBX_TEST_DB_PORT" --user "${PBX_TEST_DB_USER:-root}" \
    --database "$db" --app-user "$app" --collector-user "$collector" --home "$work/home" "$@"
}

# Refused, and nothing made.
status=0; out=$(run --admin-password Visible-123 2>&1) || status=$?
[[ $status -ne 0 ]] || fail "--admin-password was taken"
[[ "$out" == *--admin-password-stdin* && "$out" == *PBX_ADMIN_PASSWORD* ]] || fail "refusal without the ways to use: $out"
[[ "$out" != *Visible-123* ]] || fail "the refusal shows the password"
printf 'File-123\n' >"$work/pw"; chmod 644 "$work/pw"
status=0; out=$(run --admin-password-file "$work/pw" 2>&1) || status=$?
[[ $status -ne 0 && "$out" == *"chmod 600"* ]] || fail "a file others may read was taken: $out"
[[ -z "$(root_sql -e "show databases like '$db'")" ]] || fail "a refused run made the database"

# From standard input.
printf 'Stdin-123\n' | run --admin-password-stdin >/dev/null
ini="$work/home/Setting/admin.ini"
[[ "$(stat -c %a "$ini")" == 600 ]] || fail "admin.ini is not owner-only"
section() { sed -n "/^\[$1\]/,/^\[/p" "$ini" | tr -d '\r'; }
collector_password=$(section COLLECTOR | sed -n 's/^password=//p')
[[ "$(section COLLECTOR | sed -n 's/^user=//p')" == "$collector" && -n "$collector_password" ]] ||
  fail "no collector account in admin.ini: $(cat "$ini")"
[[ "$(section CONNECT | sed -n 's/^user=//p')" == "$app" ]] || fail "[CONNECT] lost the programs' account"
[[ "$(root_sql "$db" -e "select left(pwd, 9) from ats_people where name='Admin'")" == '$argon2id' ]] ||
  fail "no administrator hash"

# Run again: the collector's password stays (the collector keeps connecting).
printf 'Other-123\n' | run --admin-password-stdin >/dev/null
[[ "$(section COLLECTOR | sed -n 's/^password=//p')" == "$collector_password" ]] || fail "collector password changed"

# The collector's account: stores a call, reads no user, deletes no call.
printf '[client]\npassword=%s\n' "$collector_password" >"$work/collector.cnf"
chmod 600 "$work/collector.cnf"
as_collector() {
  mariadb --defaults-extra-file="$work/collector.cnf" -h 127.0.0.1 -P "$PBX_TEST_DB_PORT" -u "$collector" -N -B "$db" -e "$1"
}
as_collector "insert into ats_cdr (ats_name, IntNumb, CallNumb) values ('test', 101, '1234')" || fail "no insert"
[[ "$(as_collector 'select count(*) from ats_cdr')" == 1 ]] || fail "the call is not there"
for refused in "select pwd from ats_people" "delete from ats_cdr" "delete from ats_phone" "drop table ats_cdr"; do
  if as_collector "$refused" 2>/dev/null; then fail "the collector may: $refused"; fi
done
echo "cdr-initdb: refusals, standard input, collector account: all as expected"
