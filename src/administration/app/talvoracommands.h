#pragma once

namespace talvora {

// The administration program's jobs from the command line, the same for `talvora`
// (window program) and `talvora-nox` (no QtWidgets, for servers and scripts):
//   talvora import [--home DIR] [--reference]
//   talvora rate --from YYYY-MM-DD --to YYYY-MM-DD [--org ID] [--home DIR] [--reference]
//   talvora alerts [--from YYYY-MM-DD --to YYYY-MM-DD] [--home DIR]
//   talvora eval-formula EXPRESSION [name=value ...]
//   talvora report TEMPLATE --out FILE.pdf|.frp|.xlsx [--sql-file FILE | --sql TEXT]
//                  [--from YYYY-MM-DD --to YYYY-MM-DD] [--org ID] [--var name=value ...]
//   talvora report NAME (a report of the "Печать" menu) [--from --to | --year YYYY] [--org ID] --out FILE
//   talvora report --list
//   talvora check-db | upgrade-db | run-script FILE
//   talvora load-zone-prices FILE
//   talvora archive [--dir DIR] [--home DIR]
//   talvora mail-report NAME --period last-month|last-week|yesterday | --from D --to D [--to ADDRESS ...] [--heads]
//   talvora mail-outbox [--all]
//   talvora mail-password   (the password on standard input)

// Makes its own QCoreApplication (a QGuiApplication for `report`, on the "offscreen"
// platform when QT_QPA_PLATFORM is not set; `mail-report` too), sets the program folder (--home DIR or PBX_HOME) and
// runs the command of the arguments; without one it prints the commands. Returns the
// exit status.
int RunTalvoraCommandLine(int argc, char *argv[]);

} // namespace talvora
