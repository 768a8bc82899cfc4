#!/usr/bin/env bash
# The packages as an administrator gets them: built by scripts/package (lintian without
# errors), installed with apt-get (dependencies resolved), used from the installed
# files only, then removed again.
#   package_test.sh SOURCE_DIR BUILD_DIR
# Checks: the installed layout and the system users; a collector instance folder
# /var/lib/brenvik/NAME whose database cdr-initdb made, loaded by brenvik-nox
# --load-file as the user "brenvik"; talvora-nox import and `report printDep_sum` to a
# PDF with a program folder of no templates (the installed ones are used); the window
# programs start offscreen with Qt's Russian texts; the units' syntax (systemd-analyze
# verify, where it works here); removing keeps the instance folder.
# Needs root (apt-get) and the test database server of scripts/test (PBX_TEST_DB_*);
# without them it is skipped (exit 77), unless PBX_TEST_DB_REQUIRED=1 asks for the server.
set -euo pipefail

source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
packages=(brenvik-nox brenvik talvora-common talvora-nox talvora talvora-arcserver talvora-web pavrund-nox pavrund)

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "--- $*"; }

if [[ $(id -u) -ne 0 ]]; then skip "installing packages needs root (CI runs as root)"; fi
if [[ -z "${PBX_TEST_DB_PORT:-}" ]]; then
  if [[ "${PBX_TEST_DB_REQUIRED:-}" == 1 ]]; then fail "no test database server (PBX_TEST_DB_PORT)"; fi
  skip "no test database server: run through scripts/test"
fi
installed=()
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then installed+=("$p"); fi
done
if ((${#installed[@]} > 0)); then
  # A package of the same version would not be installed again: the test starts from none.
  echo "note: ${installed[*]} installed before this test: removed first, the new build installed, removed at the end"
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=300 "${installed[@]}" >/dev/null ||
    fail "could not remove the packages installed before"
fi

work=$(mktemp -d /tmp/pbx-package-test.XXXXXX)
instance="pkgtest$$"
instance_dir="/var/lib/brenvik/$instance"
database="pkgtest_$$"
app_user="pkgapp$$"
collector_user="pkgcol$$"
mysql_root=(mariadb -h "$PBX_TEST_DB_HOST" -P "$PBX_TEST_DB_PORT" -u "$PBX_TEST_DB_USER" --protocol=tcp)
if [[ -n "${PBX_TEST_DB_PASSWORD:-}" ]]; then mysql_root+=("-p$PBX_TEST_DB_PASSWORD"); fi
export DEBIAN_FRONTEND=noninteractive

cleanup() {
  local status=$?
  apt-get remove -y -qq -o DPkg::Lock::Timeout=300 "${packages[@]}" >/dev/null 2>&1 || true
  "${mysql_root[@]}" -e "drop database if exists \`$database\`; drop user if exists '$app_user'@'127.0.0.1';
    drop user if exists '$collector_user'@'127.0.0.1'" \
    >/dev/null 2>&1 || true
  if [[ -n "${sink_pid:-}" ]]; then kill "$sink_pid" 2>/dev/null || true; fi
  rm -rf "$work" "$instance_dir"
  if [[ "$mail_home_made" == 1 ]]; then rm -rf /var/lib/talvora-mail; fi
  exit $status
}
# The mailed reports' folder is removed at the end only when this test made it.
mail_home_made=0
[[ -e /var/lib/talvora-mail ]] || mail_home_made=1
trap cleanup EXIT

step "scripts/package"
"$source_dir/scripts/package" --build-dir "$build_dir" --out "$work/debs" >"$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; fail "scripts/package failed"; }
grep -E '^[EW]: ' "$work/package.log" || true

step "apt-get install ./*.deb"
apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "$work"/debs/*.deb \
  >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install of the packages failed"; }

step "installed layout"
for f in /usr/bin/brenvik-nox /usr/bin/brenvik /usr/bin/talvora-nox /usr/bin/talvora /usr/bin/talvora-arcserver \
  /usr/bin/pavrund-nox /usr/bin/pavrund /usr/bin/cdr-initdb \
  /usr/share/talvora/shablon/printDep_sum.frf /usr/share/talvora/manual/index.md \
  /usr/share/talvora/sql/cdr-schema.sql /usr/share/talvora/demo/demo-data.sql \
  /usr/share/applications/brenvik.desktop /usr/share/applications/talvora.desktop \
  /usr/share/applications/pavrund.desktop /usr/share/icons/hicolor/scalable/apps/talvora.svg \
  "/lib/systemd/system/brenvik@.service" /lib/systemd/system/talvora-arcserver.service \
  "/lib/systemd/system/talvora-mail-report@.service" "/lib/systemd/system/talvora-mail-report@.timer" \
  /lib/systemd/system/talvora-mail-outbox.service /lib/systemd/system/talvora-mail-outbox.timer \
  /lib/systemd/system/talvora-alerts.service /lib/systemd/system/talvora-alerts.timer \
  /usr/bin/talvora-web /lib/systemd/system/talvora-web.service /usr/share/doc/talvora-web/examples/nginx-talvora-web.conf; do
  [[ -e "$f" ]] || fail "not installed: $f"
done
# Every template of the source tree is shipped.
for t in "$source_dir"/shablon/*.frf; do
  [[ -f "/usr/share/talvora/shablon/$(basename "$t")" ]] || fail "template not shipped: $(basename "$t")"
done
getent passwd brenvik >/dev/null || fail "no system user brenvik"
getent passwd talvora-arc >/dev/null || fail "no system user talvora-arc"
getent passwd talvora-mail >/dev/null || fail "no system user talvora-mail"
[[ $(stat -c '%U %a' /var/lib/talvora-mail) == "talvora-mail 700" ]] ||
  fail "/var/lib/talvora-mail: $(stat -c '%U %a' /var/lib/talvora-mail), not talvora-mail 700"
getent passwd talvora-web >/dev/null || fail "no system user talvora-web"
[[ $(stat -c '%U %a' /var/lib/talvora-web/Setting/portal.ini 2>&1) == "talvora-web 600" ]] ||
  fail "/var/lib/talvora-web/Setting/portal.ini: $(stat -c '%U %a' /var/lib/talvora-web/Setting/portal.ini 2>&1)"
[[ $(stat -c '%U %a' /etc/talvora-arcserver/arcserver.ini) == "talvora-arc 600" ]] ||
  fail "/etc/talvora-arcserver/arcserver.ini: $(stat -c '%U %a' /etc/talvora-arcserver/arcserver.ini), not talvora-arc 600"
[[ $(stat -c '%U %a' /etc/talvora-arcserver/arcserver.key 2>&1) == "talvora-arc 600" ]] ||
  fail "/etc/talvora-arcserver/arcserver.key: $(stat -c '%U %a' /etc/talvora-arcserver/arcserver.key 2>&1), not talvora-arc 600"

step "cdr-initdb: database $database, the instance's Setting/admin.ini"
install -d -m 0750 -o brenvik -g brenvik "$instance_dir"
echo "pkg-Test-1" | PBX_DB_ROOT_PASSWORD="${PBX_TEST_DB_PASSWORD:-}" cdr-initdb --host "$PBX_TEST_DB_HOST" \
  --port "$PBX_TEST_DB_PORT" --user "$PBX_TEST_DB_USER" --database "$database" --admin-password-stdin \
  --app-user "$app_user" --collector-user "$collector_user" --home "$instance_dir" >"$work/initdb.log" 2>&1 ||
  { cat "$work/initdb.log" >&2; fail "cdr-initdb failed"; }
grep -q "^\[COLLECTOR\]" "$instance_dir/Setting/admin.ini" || fail "cdr-initdb wrote no collector account"
[[ -f "$instance_dir/Setting/admin.ini" ]] || fail "cdr-initdb wrote no $instance_dir/Setting/admin.ini"
chown -R brenvik:brenvik "$instance_dir"
# The installed demo data (organisation, employees on 101-160, tariffs) and the PBX
# template of the simulator's lines, as the collector's window would save it.
"${mysql_root[@]}" --default-character-set=utf8mb4 "$database" </usr/share/talvora/demo/demo-data.sql ||
  fail "loading /usr/share/talvora/demo/demo-data.sql failed"
"$build_dir/bin/pbxsim" --make panasonic --template | "${mysql_root[@]}" "$database" || fail "no PBX template"

step "brenvik-nox --load-file as the user brenvik"
today=$(date +%F)
"$build_dir/bin/pbxsim" --make panasonic --count 25 --seed 7 --start "${today}T08:00:00" --output "$work/calls.txt"
chmod 0644 "$work/calls.txt"
chmod 0755 "$work"
runuser -u brenvik -- brenvik-nox --load-file "$work/calls.txt" --home "$instance_dir" >"$work/load.log" 2>&1 ||
  { cat "$work/load.log" >&2; fail "brenvik-nox --load-file failed"; }
stored=$("${mysql_root[@]}" -N -e "select count(*) from \`$database\`.ats_cdr")
# Some simulated lines are no calls to store (too short a number): the collector counts them.
added=$(sed -n 's/^Обработано: 25\/Добавлено: \([0-9]*\).*/\1/p' "$work/load.log")
[[ -n "$added" && "$added" -gt 0 && "$stored" == "$added" ]] ||
  { cat "$work/load.log" >&2; fail "ats_cdr holds $stored calls; the collector said it added ${added:-none} of 25"; }
[[ -f "$instance_dir/smdr.log" ]] || fail "no smdr.log in the instance folder"

step "brenvik-nox --headless as the unit runs it: user brenvik, read-only system, private /tmp, no home, umask 0027"
# The unit's sandbox made by hand (systemd itself cannot start services in a container):
# a read-only root but for the instance folder, an empty /tmp and /home.
# shellcheck source=../../scripts/lib/mariadb.sh
source "$source_dir/scripts/lib/mariadb.sh"
# The simulated PBX listens first; a port that another program took between the choice and
# the bind is chosen again.
for _ in 1 2 3; do
  sim_port=$(mariadb_free_port)
  "$build_dir/bin/pbxsim" --make panasonic --listen "$sim_port" --count 0 --rate 20 --seed 9 \
    --start "${today}T09:00:00" >"$work/sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 50); do
    grep -q 'listening on port' "$work/sim.log" 2>/dev/null && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q 'listening on port' "$work/sim.log" && break
  kill "$sim_pid" 2>/dev/null || true
done
grep -q 'listening on port' "$work/sim.log" || { cat "$work/sim.log" >&2; fail "the simulated PBX does not listen"; }
printf '[TCP]\r\nTypeConnection=1\r\nipAddress=127.0.0.1\r\ntcpPort=%s\r\nedtEOL=#13#10\r\n' "$sim_port" \
  >>"$instance_dir/Setting/admin.ini"
rm -f "$instance_dir/smdr.log"
before=$("${mysql_root[@]}" -N -e "select count(*) from \`$database\`.ats_cdr")
sandbox='mount --make-rprivate / && mount --rbind / / && mount --bind "$1" "$1" && mount -o remount,bind,ro / &&
  mount -t tmpfs -o mode=0755 tmpfs /tmp && mount -t tmpfs -o mode=0755 tmpfs /home &&
  mount -t tmpfs -o mode=0700 tmpfs /root &&
  if touch /usr/bin/.pbx-probe 2>/dev/null; then rm -f /usr/bin/.pbx-probe; echo "the sandbox is writable"; exit 9; fi &&
  exec setpriv --reuid=brenvik --regid=brenvik --groups=dialout --no-new-privs \
    env -i HOME=/var/lib/brenvik PATH=/usr/bin:/bin bash -c "umask 0027; exec brenvik-nox --headless --home \"\$1\"" - "$1"'
if unshare -m true 2>/dev/null; then
  unshare -m bash -c "$sandbox" - "$instance_dir" >"$work/headless.log" 2>&1 &
  collector=$!
  stored=$before
  for _ in $(seq 1 60); do
    sleep 0.5
    stored=$("${mysql_root[@]}" -N -e "select count(*) from \`$database\`.ats_cdr")
    ((stored > before + 5)) && break
    kill -0 "$collector" 2>/dev/null || break
  done
  kill -TERM "$collector" 2>/dev/null || true
  status=0
  wait "$collector" || status=$?
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  ((stored > before + 5)) ||
    { cat "$work/headless.log" "$instance_dir/smdr.log" "$work/sim.log" >&2 || true; fail "the sandboxed collector stored $((stored - before)) calls"; }
  ((status == 0)) || { cat "$work/headless.log" >&2; fail "the sandboxed collector ended with $status on SIGTERM"; }
  [[ $(stat -c '%U %a' "$instance_dir/smdr.log") == "brenvik 640" ]] ||
    fail "smdr.log: $(stat -c '%U %a' "$instance_dir/smdr.log"), not brenvik 640 (UMask=0027)"
  echo "stored $((stored - before)) calls from the simulated PBX in the sandbox"
else
  kill "$sim_pid" 2>/dev/null || true
  echo "SKIP the sandboxed collector: no mount namespace here (unshare -m)"
fi

step "talvora-nox import and report printDep_sum with a program folder of no templates"
home="$work/admin-home"
install -d "$home/Setting"
cp "$instance_dir/Setting/admin.ini" "$home/Setting/admin.ini"
talvora-nox import --home "$home" >"$work/import.log" 2>&1 || { cat "$work/import.log" >&2; fail "talvora-nox import failed"; }
talvora-nox report printDep_sum --from "$today" --to "$today" --out "$work/dep.pdf" --home "$home" \
  >"$work/report.log" 2>&1 || { cat "$work/report.log" >&2; fail "talvora-nox report printDep_sum failed"; }
[[ $(head -c 5 "$work/dep.pdf") == "%PDF-" ]] || fail "printDep_sum wrote no PDF"
# The installed template's heading, and a department of the demo with the imported calls.
pdftotext "$work/dep.pdf" "$work/dep.txt" || fail "pdftotext could not read the report"
grep -q "Сводный отчёт по департаментам" "$work/dep.txt" || fail "the report lacks its template's title"
grep -q "Администрация" "$work/dep.txt" || { cat "$work/dep.txt" >&2; fail "the report lists no department"; }
[[ ! -e "$home/shablon" ]] || fail "the report made a shablon folder in the program folder"
# Without --home: the user's own folder under XDG_DATA_HOME, not /usr/bin.
XDG_DATA_HOME="$work/xdg" talvora-nox report --list >"$work/list.log" 2>"$work/list.err" ||
  { cat "$work/list.err" >&2; fail "talvora-nox report --list"; }
[[ -d "$work/xdg/talvora" ]] || fail "talvora-nox without --home did not use \$XDG_DATA_HOME/talvora"
# Every report of the "Печать" menu has its installed template.
cut -f 1 "$work/list.log" >"$work/menu.txt"
[[ $(wc -l <"$work/menu.txt") -gt 10 ]] || { cat "$work/list.log" >&2; fail "talvora-nox report --list"; }
while read -r name; do
  [[ -f "/usr/share/talvora/shablon/$name.frf" ]] || fail "the menu report $name has no installed template"
done <"$work/menu.txt"
[[ ! -e /usr/bin/Setting && ! -e /usr/bin/error.log ]] || fail "a program wrote into /usr/bin"

step "talvora-mail-report@printDep_sum as its unit runs it: user talvora-mail, a local SMTP server"
head_id=$("${mysql_root[@]}" -N -e "select pe.id_people from \`$database\`.ats_people pe join \`$database\`.ats_phone ph
  on ph.owner_ext=pe.id_people where pe.departm>0 and ph.departm=pe.departm limit 1")
[[ -n "$head_id" ]] || fail "no imported call of an employee with a department"
"${mysql_root[@]}" -e "insert into \`$database\`.ats_unit_heads (id_people, unit_kind, unit_id) select id_people, 1,
  departm from \`$database\`.ats_people where id_people=$head_id;
  update \`$database\`.ats_people set email='head@example.org' where id_people=$head_id"
python3 "$source_dir/tests/support/smtpsink.py" --dir "$work/sink" --port-file "$work/sink.port" &
sink_pid=$!
for _ in $(seq 1 100); do [[ -f "$work/sink.port" ]] && break; sleep 0.1; done
[[ -f "$work/sink.port" ]] || fail "the SMTP sink does not listen"
mail_home=/var/lib/talvora-mail
install -m 0600 -o talvora-mail -g talvora-mail "$instance_dir/Setting/admin.ini" "$mail_home/Setting/admin.ini"
printf '[Mail]\r\nHost=127.0.0.1\r\nPort=%s\r\nSecurity=none\r\nSender=calls@example.org\r\n' \
  "$(cat "$work/sink.port")" >"$work/mail.ini"
install -m 0600 -o talvora-mail -g talvora-mail "$work/mail.ini" "$mail_home/Setting/mail.ini"
# The unit's own command line, NAME for %i; then the same report of today, whose calls were imported above.
exec_start=$(sed -n 's/^ExecStart=//p' "/lib/systemd/system/talvora-mail-report@.service" | sed 's/%i/printDep_sum/g')
[[ "$exec_start" == *"mail-report printDep_sum --period last-month --home $mail_home"* ]] ||
  fail "talvora-mail-report@.service runs: $exec_start"
read -r -a unit_command <<<"$exec_start"
runuser -u talvora-mail -- env -i PATH=/usr/bin:/bin "${unit_command[@]}" >"$work/mail-month.log" 2>&1 ||
  { cat "$work/mail-month.log" >&2; fail "the unit's mail-report failed"; }
runuser -u talvora-mail -- env -i PATH=/usr/bin:/bin talvora-nox mail-report printDep_sum --from "$today" --to "$today" \
  --home "$mail_home" >"$work/mail-today.log" 2>&1 || { cat "$work/mail-today.log" >&2; fail "mail-report of today failed"; }
[[ -f "$work/sink/1.json" && -f "$work/sink/2.json" ]] ||
  { cat "$work/mail-month.log" "$work/mail-today.log" >&2; fail "the SMTP sink got no two mails"; }
python3 - "$work/sink" <<'PY' || fail "the mailed reports are not what the heads should get"
import json, subprocess, sys
d = sys.argv[1]
month, today = (json.load(open("%s/%d.json" % (d, n), encoding="utf-8")) for n in (1, 2))
for m in (month, today):
    assert m["recipients"] == ["head@example.org"], m["recipients"]
    assert m["subject"].startswith("Отчёт «Департаменты» за "), m["subject"]
# last month had no imported calls: said, and no PDF
assert not month["attachments"] and "нет звонков" in month["body"], month
[pdf] = today["attachments"]
text = subprocess.run(["pdftotext", "%s/%s" % (d, pdf["file"]), "-"], capture_output=True, text=True).stdout
assert "Сводный отчёт по департаментам" in text, text
PY
[[ $(stat -c '%U' "$mail_home/error.log") == talvora-mail ]] || fail "no error.log of the user talvora-mail"

step "window programs start offscreen, Qt's texts in Russian"
talvora --help >/dev/null 2>&1 || fail "talvora --help failed"
for program in talvora brenvik pavrund; do
  QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/xdg" "$program" --home "$work/$program-home" \
    >"$work/$program.log" 2>&1 &
  pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || true
    cat "$work/$program.log" >&2
    fail "$program ended at an offscreen start"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if grep -q "qtbase_ru.qm" "$work/$program.log"; then
    cat "$work/$program.log" >&2
    fail "$program found no Russian translation of Qt"
  fi
done

step "units"
if systemd-analyze --version >/dev/null 2>&1 &&
  systemd-analyze verify /lib/systemd/system/talvora-arcserver.service >"$work/verify.log" 2>&1; then
  systemd-analyze verify /lib/systemd/system/talvora-web.service >>"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "systemd-analyze verify talvora-web.service"; }
  systemd-analyze verify "brenvik@$instance.service" >>"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "systemd-analyze verify brenvik@$instance.service"; }
  systemd-analyze verify "talvora-mail-report@printDep_sum.service" "talvora-mail-report@printDep_sum.timer" \
    talvora-mail-outbox.service talvora-mail-outbox.timer talvora-alerts.service talvora-alerts.timer \
    >>"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "systemd-analyze verify the mail units"; }
  if grep -E 'brenvik@|talvora-arcserver|talvora-mail|talvora-alerts|talvora-web' "$work/verify.log"; then
    fail "systemd-analyze complains about the units"
  fi
  echo "systemd-analyze verify: no complaint"
else
  echo "SKIP systemd-analyze verify: it does not work here ($(head -n 1 "$work/verify.log" 2>/dev/null))"
fi
for unit in "/lib/systemd/system/brenvik@.service" /lib/systemd/system/talvora-arcserver.service \
  "/lib/systemd/system/talvora-mail-report@.service" /lib/systemd/system/talvora-mail-outbox.service \
  /lib/systemd/system/talvora-alerts.service /lib/systemd/system/talvora-web.service; do
  for option in UMask=0027 ProtectSystem=strict ProtectHome=yes PrivateTmp=yes NoNewPrivileges=yes; do
    if [[ $unit == *brenvik* ]] || [[ $option != UMask=0027 ]]; then
      grep -qx "$option" "$unit" || fail "$unit lacks $option"
    fi
  done
done
grep -qx 'SupplementaryGroups=dialout' "/lib/systemd/system/brenvik@.service" || fail "brenvik@.service: no dialout"
grep -qx 'ReadWritePaths=/var/lib/brenvik/%i' "/lib/systemd/system/brenvik@.service" || fail "brenvik@.service: ReadWritePaths"

step "talvora-web starts as the user talvora-web"
out=$(runuser -u talvora-web -- /usr/bin/talvora-web --help 2>&1) || fail "talvora-web --help: $out"
[[ "$out" == *--setup-account* ]] || fail "talvora-web --help: $out"

step "apt-get remove keeps the data"
apt-get remove -y -qq -o DPkg::Lock::Timeout=300 "${packages[@]}" >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log" >&2; fail "apt-get remove failed"; }
[[ ! -e /usr/bin/brenvik-nox && ! -e /usr/share/talvora/shablon ]] || fail "files left after removal"
[[ -f "$instance_dir/Setting/admin.ini" && -f /etc/talvora-arcserver/arcserver.ini ]] ||
  fail "removing the packages removed settings"
echo "package test: built, installed, used and removed"
