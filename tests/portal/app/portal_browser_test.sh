#!/usr/bin/env bash
# The portal in a real browser: a fresh call database on the test server with three users
# (the administrator, a department head, an employee) and calls of two departments;
# talvora-web on a free loopback port with its read-only account; Debian's chromium driven
# by playwright-core (npm, pinned in package-lock.json, installed into the build folder;
# no browser is downloaded) logs in as each and checks what each sees and is refused.
# PORTAL_SNAPSHOTS=DIR keeps screenshots of the main pages there (scripts/portal-snapshots).
#   portal_browser_test.sh SOURCE_DIR BUILD_DIR CDR-INITDB TALVORA-WEB
set -euo pipefail
src=$1 build=$2 initdb=$3 web=$4
here="$src/tests/portal/app"
if [[ -z "${PBX_TEST_DB_SOCKET:-}" ]]; then
  echo "no test server (PBX_TEST_DB_SOCKET): skipped"
  exit 77
fi
chromium=$(command -v chromium || true)
[[ -n "$chromium" ]] || { echo "FAIL: no chromium (scripts/install-deps installs it)" >&2; exit 1; }
command -v node >/dev/null && command -v npm >/dev/null || { echo "FAIL: no node/npm (scripts/install-deps)" >&2; exit 1; }

# playwright-core as the lock file pins it, installed once per lock file.
pw="$build/portal-browser"
if ! cmp -s "$here/package-lock.json" "$pw/package-lock.json" || [[ ! -d "$pw/node_modules/playwright-core" ]]; then
  rm -rf "$pw" && mkdir -p "$pw"
  cp "$here/package.json" "$here/package-lock.json" "$pw/"
  (cd "$pw" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi

work=$(mktemp -d /tmp/pbx-portal-test.XXXXXX)
db="t_portal_$$"
app="pa_$$"
portal="pw_$$"
password="Portal-Test-$$"
webpid=""
tlspid=""
root_sql() { mariadb --no-defaults --socket="$PBX_TEST_DB_SOCKET" -u"${PBX_TEST_DB_USER:-root}" -N -B "$@"; }
cleanup() {
  for pid in $webpid $tlspid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  root_sql -e "drop database if exists $db; drop user if exists '$app'@'127.0.0.1', '$portal'@'127.0.0.1'" || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

home="$work/home"
printf '%s\n' "$password" | "$initdb" --socket "$PBX_TEST_DB_SOCKET" --port "$PBX_TEST_DB_PORT" \
  --user "${PBX_TEST_DB_USER:-root}" --database "$db" --app-user "$app" --app-host 127.0.0.1 \
  --home "$home" --admin-password-stdin >/dev/null
# The portal's own account, named for this run.
printf '[PORTAL]\r\nuser=%s\r\n' "$portal" >>"$home/Setting/admin.ini"
"$web" --home "$home" --setup-account --account-host 127.0.0.1 --server-user "${PBX_TEST_DB_USER:-root}" \
  --server-socket "$PBX_TEST_DB_SOCKET" </dev/null >/dev/null
grep -q "^password=." <(sed -n '/^\[PORTAL\]/,/^\[/p' "$home/Setting/admin.ini" | tr -d '\r') ||
  fail "no password of the portal's account in admin.ini"

# The fixture: two departments with a division each (a name with markup, shown as text); the head of the first (Петров) and an employee of it
# (Сидорова); an employee of the second (Кузнецов, no login); every one with the
# administrator's password hash. Calls of today.
today=$(date +%F)
root_sql "$db" <<SQL
insert into ats_departm (id_dep, name) values (1, 'Бухгалтерия'), (2, 'Склад <i>"№2"</i>');
insert into ats_division (id_div, name, departm) values (1, 'Расчётный', 1), (2, 'Приёмка', 2);
insert into ats_people (id_people, name, ext, departm, pwd, isAdmin, alowLogin)
  select 101, 'Петров', 201, 1, pwd, 0, 1 from ats_people where name = 'Admin';
insert into ats_people (id_people, name, ext, departm, pwd, isAdmin, alowLogin)
  select 102, 'Сидорова', 202, 1, pwd, 0, 1 from ats_people where name = 'Admin';
insert into ats_people (id_people, name, ext, departm, pwd, isAdmin, alowLogin)
  select 103, 'Кузнецов', 301, 2, pwd, 0, 0 from ats_people where name = 'Admin';
insert into ats_unit_heads (id_people, unit_kind, unit_id) values (101, 1, 1);
insert into ats_phone (ats_DateTime, IntNumb, CallNumb, Direction, owner_ext, departm, division, SpeakTimeSec, SpeakTimeMin, ring_money, IncomingMark)
values ('$today 08:01:00', 201, '84951110001', 'Москва', 101, 1, 1, 65, '00:01:05', 10.5, ''),
       ('$today 08:02:00', 202, '84951110002', 'Москва', 102, 1, 1, 125, '00:02:05', 20.25, ''),
       ('$today 08:03:00', 202, '84951110003', 'Москва', 102, 1, 1, 30, '00:00:30', 5, ''),
       ('$today 08:04:00', 301, '84952220001', 'Санкт-Петербург', 103, 2, 2, 600, '00:10:00', 50, '');
insert into alert_raised (raised, once_key, severity, title, ext, calls, money) values
  ('$today 03:10:00', 'night-1', 2, 'Международные звонки ночью', 103, 3, 120.5);
SQL

# Sixty more calls of the second department, earlier today: the administrator's list has two pages.
{
  echo "insert into ats_phone (ats_DateTime, IntNumb, CallNumb, Direction, owner_ext, departm, division, SpeakTimeSec, SpeakTimeMin, ring_money) values"
  for i in $(seq 1 60); do
    printf "('%s 07:%02d:00', 301, '8495333%04d', 'Москва', 103, 2, 2, 10, '00:00:10', 1)%s\n" "$today" $((i - 1)) "$i" \
      "$([[ $i -lt 60 ]] && echo , || echo ';')"
  done
} | root_sql "$db"

printf '[HTTP]\r\naddress=127.0.0.1\r\nport=0\r\ntrustProxy=1\r\n' >"$home/Setting/portal.ini"
"$web" --home "$home" >"$work/web.out" 2>&1 &
webpid=$!
url=""
for _ in $(seq 1 100); do
  url=$(sed -n 's/^listening on //p' "$work/web.out")
  [[ -n "$url" ]] && break
  kill -0 "$webpid" 2>/dev/null || fail "talvora-web ended: $(cat "$work/web.out")"
  sleep 0.2
done
[[ -n "$url" ]] || fail "talvora-web did not start: $(cat "$work/web.out")"

# The same portal over TLS, from a self-signed certificate of the settings.
tlshome="$work/tls"
mkdir -p "$tlshome/Setting"
cp "$home/Setting/admin.ini" "$tlshome/Setting/"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout "$tlshome/key.pem" \
  -out "$tlshome/cert.pem" 2>/dev/null
printf '[HTTP]\r\naddress=127.0.0.1\r\nport=0\r\ncertificate=%s\r\nkey=%s\r\n' "$tlshome/cert.pem" "$tlshome/key.pem" \
  >"$tlshome/Setting/portal.ini"
"$web" --home "$tlshome" >"$work/tls.out" 2>&1 &
tlspid=$!
tlsurl=""
for _ in $(seq 1 100); do
  tlsurl=$(sed -n 's/^listening on //p' "$work/tls.out")
  [[ -n "$tlsurl" ]] && break
  kill -0 "$tlspid" 2>/dev/null || fail "talvora-web with TLS ended: $(cat "$work/tls.out")"
  sleep 0.2
done
[[ "$tlsurl" == https://* ]] || fail "talvora-web with TLS did not start: $(cat "$work/tls.out")"

# Settings it cannot work with, or a port taken: it says why and ends (status 2), serving nothing.
badhome="$work/bad"
mkdir -p "$badhome/Setting"
cp "$home/Setting/admin.ini" "$badhome/Setting/"
printf '[HTTP]\r\ncertificate=%s\r\n' "$tlshome/cert.pem" >"$badhome/Setting/portal.ini"
bad=0; out=$("$web" --home "$badhome" 2>&1) || bad=$?
[[ $bad -eq 2 && "$out" == *"certificate and key"* ]] || fail "a certificate without its key was taken ($bad): $out"
port=${url##*:}
printf '[HTTP]\r\naddress=127.0.0.1\r\nport=%s\r\n' "$port" >"$badhome/Setting/portal.ini"
bad=0; out=$("$web" --home "$badhome" 2>&1) || bad=$?
[[ $bad -eq 2 && "$out" == *"cannot listen on 127.0.0.1:$port"* ]] || fail "a taken port was not refused ($bad): $out"

status=0
PORTAL_TLS_URL="$tlsurl" PORTAL_URL="$url" PORTAL_PASSWORD="$password" CHROMIUM="$chromium" PW_DIR="$pw" WORK_DIR="$work" \
  node "$here/portal_browser_test.mjs" || status=$?
if [[ $status -ne 0 ]]; then
  echo "--- portal.log" >&2
  iconv -f cp1251 -t utf-8 "$home/portal.log" >&2 || true
fi
# The log names the logins, never a password.
if grep -q -- "$password" "$home/portal.log"; then fail "portal.log holds the password"; fi
exit $status
