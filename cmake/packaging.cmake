# How the tool is installed and packed. QEL2MID_PACKAGE picks the layout:
#
#   (empty)  a plain install under a prefix: bin/qel2mid and the manual page;
#   deb      the tree of the Debian package under /usr: the manual page
#            gzipped, the Debian documents in /usr/share/doc/qel2mid;
#   archive  one folder for a download: the program, README, LICENSE and the
#            notices of what is linked into the program (the manual page too
#            on Linux).
#
# release/build sets it for each build and runs cpack, which packs what the
# install rules lay out. The version comes from project() alone.
set(QEL2MID_PACKAGE "" CACHE STRING "Install layout: empty, deb or archive")
set_property(CACHE QEL2MID_PACKAGE PROPERTY STRINGS "" deb archive)
set(QEL2MID_MAINTAINER "The qel2mid authors <qel2mid@example.org>"
    CACHE STRING "Maintainer of the Debian package, with a mail address")

# string(TIMESTAMP) takes SOURCE_DATE_EPOCH when it is set, so a release
# carries its last commit's date and not the day it was built.
string(TIMESTAMP QEL2MID_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QEL2MID_YEAR "%Y" UTC)
string(TIMESTAMP QEL2MID_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/doc/qel2mid.1.in
               ${PROJECT_BINARY_DIR}/qel2mid.1 @ONLY)
set(QEL2MID_MAN_PAGE ${PROJECT_BINARY_DIR}/qel2mid.1)

include(GNUInstallDirs)
set(notices ${PROJECT_SOURCE_DIR}/release/notices)
set(programs qel2mid)
if(TARGET qel2mid-drop)
  list(APPEND programs qel2mid-drop)
endif()

if(QEL2MID_PACKAGE STREQUAL "deb")
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/qel2mid)
  set(packed ${PROJECT_BINARY_DIR}/deb)
  # Debian's policy: the manual page and the changelogs gzipped without a
  # name or a time inside, the licence as a machine-readable copyright
  # file made from LICENSE itself.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
  string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
  string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
  configure_file(${PROJECT_SOURCE_DIR}/release/debian/copyright.in
                 ${packed}/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/release/debian/changelog.Debian.in
                 ${packed}/changelog.Debian @ONLY)
  set(gzipped)
  foreach(pair "${QEL2MID_MAN_PAGE}|qel2mid.1.gz"
          "${packed}/changelog.Debian|changelog.Debian.gz"
          "${PROJECT_SOURCE_DIR}/CHANGELOG.md|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 plain)
    list(GET pair 1 name)
    add_custom_command(OUTPUT ${packed}/${name}
      COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${plain} ${packed}/${name}
      DEPENDS ${plain} VERBATIM)
    list(APPEND gzipped ${packed}/${name})
  endforeach()
  add_custom_target(deb_documents ALL DEPENDS ${gzipped})

  install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${packed}/qel2mid.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${packed}/copyright ${packed}/changelog.Debian.gz
                ${packed}/changelog.gz DESTINATION ${doc_dir})
  install(FILES ${PROJECT_SOURCE_DIR}/release/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME qel2mid)
elseif(QEL2MID_PACKAGE STREQUAL "archive")
  if(WIN32)
    # Windows programs sit at the top of the folder, where Explorer shows
    # them and a file can be dropped on them.
    set(bin_dir .)
    set(linked COPYRIGHT.mingw-w64 COPYRIGHT.winpthreads)
  else()
    set(bin_dir ${CMAKE_INSTALL_BINDIR})
    if(QEL2MID_LIBC STREQUAL "musl")
      set(linked COPYRIGHT.musl)
    endif()
    install(FILES ${QEL2MID_MAN_PAGE}
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(TARGETS ${programs} RUNTIME DESTINATION ${bin_dir})
  list(TRANSFORM linked PREPEND ${notices}/)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
                ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${linked}
          DESTINATION .)
else()
  install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QEL2MID_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME qel2mid)
set(CPACK_PACKAGE_VENDOR "the qel2mid authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert Qel files into Standard MIDI Files")
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
set(CPACK_SOURCE_GENERATOR "")
# Strip the Linux programs here; a Windows program is stripped when it is
# linked instead, since strip would write the time into its PE header.
if(NOT WIN32)
  set(CPACK_STRIP_FILES ON)
endif()
if(QEL2MID_PACKAGE STREQUAL "deb")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QEL2MID_MAINTAINER}")
  # CPack puts the summary above this as the description's first line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "A Qel file is laid out as a Standard MIDI File whose header chunk is
tagged ABhd instead of MThd and whose track chunks are tagged ABrk
instead of MTrk. qel2mid writes MThd in place of the first four bytes
and copies the rest byte for byte, rewriting every ABrk as MTrk, so
that any MIDI player, sequencer or editor opens the result.")
elseif(QEL2MID_PACKAGE STREQUAL "archive")
  if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME
        qel2mid-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-windows)
  else()
    set(CPACK_GENERATOR TGZ)
    set(libc gnu)
    if(QEL2MID_LIBC)
      set(libc ${QEL2MID_LIBC})
    endif()
    set(CPACK_PACKAGE_FILE_NAME
        qel2mid-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-linux-${libc})
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
include(CPack)
