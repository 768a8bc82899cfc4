# The installed layout and the Debian 12 packages (scripts/package runs cpack).
#
#   brenvik-nox        the headless collector and its template unit brenvik@.service
#   brenvik            the collector's window program
#   talvora-common     templates, manual, SQL schema and demo data (/usr/share/talvora)
#   talvora-nox        the administration jobs without a window (import, rate, report...) and the
#                      units of the mailed reports (talvora-mail-report@.timer, talvora-mail-outbox.timer)
#   talvora            the administration program
#   talvora-arcserver  the archive server and its unit
#   talvora-web        the web portal and its unit
#   pavrund-nox        the database server installer's command line and cdr-initdb
#   pavrund            the installer's window
#
# Executables go to <prefix>/bin; the shipped files to <prefix>/share/talvora, where the
# programs find them from their own folder (apphome.h); units to /lib/systemd/system.

set(PBX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/talvora)
set(PBX_SYSTEMD_UNIT_DIR /lib/systemd/system CACHE PATH "Where the systemd units are installed")
set(PBX_DIST ${CMAKE_CURRENT_LIST_DIR})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/shablon/ DESTINATION ${PBX_DATA_DIR}/shablon COMPONENT talvora-common
  FILES_MATCHING PATTERN "*.frf" PATTERN "README.md")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/manual/ DESTINATION ${PBX_DATA_DIR}/manual COMPONENT talvora-common
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(FILES ${CMAKE_SOURCE_DIR}/sql/cdr-schema.sql DESTINATION ${PBX_DATA_DIR}/sql COMPONENT talvora-common)
install(FILES ${CMAKE_SOURCE_DIR}/tools/demo/demo-data.sql DESTINATION ${PBX_DATA_DIR}/demo COMPONENT talvora-common)

install(FILES ${PBX_DIST}/brenvik@.service DESTINATION ${PBX_SYSTEMD_UNIT_DIR} COMPONENT brenvik-nox)
install(FILES ${PBX_DIST}/talvora-arcserver.service DESTINATION ${PBX_SYSTEMD_UNIT_DIR} COMPONENT talvora-arcserver)
# The reports mailed monthly and the retries of the mail the server did not take.
install(FILES ${PBX_DIST}/talvora-mail-report@.service ${PBX_DIST}/talvora-mail-report@.timer
  ${PBX_DIST}/talvora-mail-outbox.service ${PBX_DIST}/talvora-mail-outbox.timer
  ${PBX_DIST}/talvora-alerts.service ${PBX_DIST}/talvora-alerts.timer
  DESTINATION ${PBX_SYSTEMD_UNIT_DIR} COMPONENT talvora-nox)
# The archive server's settings: the package copies this one to /etc/talvora-arcserver
# when that has none (it holds a password, so it is no conffile of the package).
install(FILES ${PBX_DIST}/arcserver.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/talvora-arcserver
  COMPONENT talvora-arcserver)
install(FILES ${PBX_DIST}/50-talvora-arcserver.rules DESTINATION ${CMAKE_INSTALL_DOCDIR}/../talvora-arcserver/examples
  COMPONENT talvora-arcserver)
install(FILES ${PBX_DIST}/talvora-web.service DESTINATION ${PBX_SYSTEMD_UNIT_DIR} COMPONENT talvora-web)
# The portal's settings: the package copies this one to /var/lib/talvora-web/Setting when that has none.
install(FILES ${PBX_DIST}/portal.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/talvora-web COMPONENT talvora-web)
install(FILES ${PBX_DIST}/portal.ini ${PBX_DIST}/nginx-talvora-web.conf
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/../talvora-web/examples COMPONENT talvora-web)
install(FILES ${PBX_DIST}/brenvik-admin.ini DESTINATION ${CMAKE_INSTALL_DOCDIR}/../brenvik-nox/examples
  RENAME admin.ini COMPONENT brenvik-nox)

foreach(program brenvik talvora pavrund)
  install(FILES ${PBX_DIST}/applications/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT ${program})
  install(FILES ${PBX_DIST}/icons/${program}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    COMPONENT ${program})
endforeach()

set(PBX_PACKAGES brenvik-nox brenvik talvora-common talvora-nox talvora talvora-arcserver talvora-web pavrund-nox pavrund)
set(PBX_DEB_VERSION ${PROJECT_VERSION})
set(PBX_DEB_RELEASE 1)

# Every package's copyright and changelog (gzip -9n, as Debian wants them).
set(PBX_PACKAGE_DOCS ${CMAKE_BINARY_DIR}/packaging)
string(TIMESTAMP PBX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(package IN LISTS PBX_PACKAGES)
  set(PBX_PACKAGE ${package})
  configure_file(${PBX_DIST}/debian/changelog.in ${PBX_PACKAGE_DOCS}/${package}/changelog.Debian @ONLY)
  execute_process(COMMAND gzip -9nf ${PBX_PACKAGE_DOCS}/${package}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PBX_DIST}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
  install(FILES ${PBX_PACKAGE_DOCS}/${package}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    COMPONENT ${package})
endforeach()

# A manual page per program (gzip -9n); the pages in dist/man.
set(pbx_manual_pages brenvik-nox:brenvik-nox brenvik:brenvik talvora-nox:talvora-nox talvora:talvora
  talvora-arcserver:talvora-arcserver talvora-web:talvora-web pavrund-nox:pavrund-nox cdr-initdb:pavrund-nox pavrund:pavrund)
foreach(entry IN LISTS pbx_manual_pages)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 program)
  list(GET entry 1 package)
  configure_file(${PBX_DIST}/man/${program}.1 ${PBX_PACKAGE_DOCS}/man/${program}.1 COPYONLY)
  execute_process(COMMAND gzip -9nf ${PBX_PACKAGE_DOCS}/man/${program}.1 COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PBX_PACKAGE_DOCS}/man/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${package})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pbx-call-accounting)
set(CPACK_PACKAGE_VENDOR "PBX call accounting")
set(CPACK_PACKAGE_VERSION ${PBX_DEB_VERSION})
set(CPACK_PACKAGE_CONTACT "PBX call accounting developers <developers@pbx-call-accounting.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${PBX_PACKAGES})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PBX_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
foreach(package IN LISTS PBX_PACKAGES)
  string(TOUPPER ${package} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package})
endforeach()

# What dpkg-shlibdeps cannot see: the database driver, Qt's Russian texts, the fonts of
# the reports, the database tools, the users made by the maintainer scripts.
set(pbx_db_driver "libqt6sql6-mysql")
set(pbx_windows "qt6-translations-l10n, fonts-liberation2")
set(pbx_common "talvora-common (= ${PBX_DEB_VERSION}-${PBX_DEB_RELEASE})")

set(CPACK_DEBIAN_BRENVIK-NOX_PACKAGE_DEPENDS "${pbx_db_driver}, adduser")
set(CPACK_DEBIAN_BRENVIK-NOX_PACKAGE_RECOMMENDS "talvora-common")
set(CPACK_DEBIAN_BRENVIK_PACKAGE_DEPENDS "${pbx_db_driver}, ${pbx_windows}, ${pbx_common}")
set(CPACK_DEBIAN_BRENVIK_PACKAGE_SUGGESTS "brenvik-nox")
set(CPACK_DEBIAN_TALVORA-COMMON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_TALVORA-COMMON_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_TALVORA-NOX_PACKAGE_DEPENDS "${pbx_db_driver}, fonts-liberation2, ${pbx_common}, adduser")
set(CPACK_DEBIAN_TALVORA-NOX_PACKAGE_SUGGESTS "mariadb-client")
set(CPACK_DEBIAN_TALVORA_PACKAGE_DEPENDS "${pbx_db_driver}, ${pbx_windows}, ${pbx_common}")
set(CPACK_DEBIAN_TALVORA_PACKAGE_SUGGESTS "mariadb-client")
# The window icons are SVG: Qt draws them with its SVG plugins.
foreach(component BRENVIK TALVORA PAVRUND)
  set(CPACK_DEBIAN_${component}_PACKAGE_RECOMMENDS "libqt6svg6")
endforeach()
set(CPACK_DEBIAN_TALVORA-ARCSERVER_PACKAGE_DEPENDS "${pbx_db_driver}, mariadb-client, adduser")
set(CPACK_DEBIAN_TALVORA-ARCSERVER_PACKAGE_RECOMMENDS "mariadb-server")
# The portal draws its PDF downloads with the report templates of talvora-common.
set(CPACK_DEBIAN_TALVORA-WEB_PACKAGE_DEPENDS "${pbx_db_driver}, fonts-liberation2, adduser, ${pbx_common}")
set(CPACK_DEBIAN_TALVORA-WEB_PACKAGE_SUGGESTS "nginx")
set(CPACK_DEBIAN_PAVRUND-NOX_PACKAGE_DEPENDS "${pbx_db_driver}, mariadb-server, mariadb-client, ${pbx_common}")
set(CPACK_DEBIAN_PAVRUND_PACKAGE_DEPENDS
  "${pbx_db_driver}, ${pbx_windows}, mariadb-server, mariadb-client, ${pbx_common}")

set(CPACK_DEBIAN_BRENVIK-NOX_PACKAGE_CONTROL_EXTRA
  ${PBX_DIST}/debian/brenvik-nox/postinst ${PBX_DIST}/debian/brenvik-nox/prerm ${PBX_DIST}/debian/brenvik-nox/postrm)
set(CPACK_DEBIAN_TALVORA-NOX_PACKAGE_CONTROL_EXTRA
  ${PBX_DIST}/debian/talvora-nox/postinst ${PBX_DIST}/debian/talvora-nox/postrm)
set(CPACK_DEBIAN_TALVORA-ARCSERVER_PACKAGE_CONTROL_EXTRA
  ${PBX_DIST}/debian/talvora-arcserver/postinst ${PBX_DIST}/debian/talvora-arcserver/prerm
  ${PBX_DIST}/debian/talvora-arcserver/postrm)
set(CPACK_DEBIAN_TALVORA-WEB_PACKAGE_CONTROL_EXTRA
  ${PBX_DIST}/debian/talvora-web/postinst ${PBX_DIST}/debian/talvora-web/prerm ${PBX_DIST}/debian/talvora-web/postrm)

set(CPACK_COMPONENT_BRENVIK-NOX_DESCRIPTION "PBX call collector without desktop libraries
The collector of the call accounting system reads the call lines (SMDR) that a
PBX prints on a serial port or a TCP link and stores them in the MariaDB call
database. This package runs it without a window, as one system service per PBX:
brenvik@NAME.service with its program folder /var/lib/brenvik/NAME.")
set(CPACK_COMPONENT_BRENVIK_DESCRIPTION "PBX call collector with its window
The collector of the call accounting system with its tray window: the PBX link,
the PBX templates and the lines. It runs the same modes without a window as
brenvik-nox.")
set(CPACK_COMPONENT_TALVORA-COMMON_DESCRIPTION "call accounting: report templates, manual and schema
The shared files of the call accounting programs: the report templates, the
administrator's manual (Russian), the call database's SQL schema and the demo
data, in /usr/share/talvora.")
set(CPACK_COMPONENT_TALVORA-NOX_DESCRIPTION "call accounting administration jobs without a window
The command line of the administration program: import, binding and rating of
calls, reports to PDF or Excel, archives and database checks, for cron and
servers without a display; the reports mailed monthly to the heads of the
units (talvora-mail-report@NAME.timer, as the system user talvora-mail).")
set(CPACK_COMPONENT_TALVORA_DESCRIPTION "call accounting administration program
The administration program of the call accounting system: the call list,
the organisation directory, tariffs and rating, reports, charts, archives and
the users' rights. It runs the jobs of talvora-nox from the command line too.")
set(CPACK_COMPONENT_TALVORA-ARCSERVER_DESCRIPTION "call database archive server
The archive server on the database computer answers the administration
program's database window: archives, SQL dumps, restores and the database
service, over TCP port 49998.")
set(CPACK_COMPONENT_TALVORA-WEB_DESCRIPTION "call accounting web portal
The web pages of the call accounting system: every employee sees their own
calls, department heads their unit's, the administrator all calls, with
totals, charts and PDF and Excel downloads. Logins are those of the
administration program; it reads the call database with a read-only account.")
set(CPACK_COMPONENT_PAVRUND-NOX_DESCRIPTION "call database server installer, command line
Writes the MariaDB server's options for the call accounting system, installs,
starts and removes the server (the system's service or a private one in a
folder) and creates the call database; cdr-initdb creates it on any server.")
set(CPACK_COMPONENT_PAVRUND_DESCRIPTION "call database server installer with its window
The window of the database server installer; the same command line as
pavrund-nox.")

include(CPack)
