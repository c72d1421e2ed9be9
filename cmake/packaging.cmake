# How the tool is installed and packed. QEL2MID_PACKAGE picks the layout:
#
#   (empty)  a plain install under a prefix: bin/qel2mid, the manual page
#            and the desktop's MIME type, which the Debian package
#            (debian/) and the RPM package (release/qel2mid.spec) install;
#   archive  one folder for a download: the program, README, LICENSE and the
#            notices of what is linked into the program (on Linux laid out
#            as a prefix, with the manual page and the documents in
#            share/doc/qel2mid).
#
# release/build sets it for each build and runs cpack, which packs what the
# install rules lay out. The version comes from project() alone.
set(QEL2MID_PACKAGE "" CACHE STRING "Install layout: empty or archive")
set_property(CACHE QEL2MID_PACKAGE PROPERTY STRINGS "" archive)

# string(TIMESTAMP) takes SOURCE_DATE_EPOCH when it is set, so a release
# carries its last commit's date and not the day it was built.
string(TIMESTAMP QEL2MID_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/doc/qel2mid.1.in
               ${PROJECT_BINARY_DIR}/qel2mid.1 @ONLY)
set(QEL2MID_MAN_PAGE ${PROJECT_BINARY_DIR}/qel2mid.1)

include(GNUInstallDirs)
set(notices ${PROJECT_SOURCE_DIR}/release/notices)
set(programs qel2mid)
if(TARGET qel2mid-drop)
  list(APPEND programs qel2mid-drop)
endif()

if(QEL2MID_PACKAGE STREQUAL "archive")
  if(WIN32)
    # Windows programs sit at the top of the folder, where Explorer shows
    # them and a file can be dropped on them.
    set(bin_dir .)
    set(doc_dir .)
    set(linked COPYRIGHT.mingw-w64 COPYRIGHT.winpthreads)
  else()
    # The folder is laid out as a prefix (~/.local, /usr/local), so the
    # documents go where each program keeps its own, not loose at the top
    # where the next tool's README would land on them.
    set(bin_dir ${CMAKE_INSTALL_BINDIR})
    set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/qel2mid)
    if(QEL2MID_LIBC STREQUAL "musl")
      set(linked COPYRIGHT.musl)
    elseif(QEL2MID_STATIC)
      set(linked COPYRIGHT.glibc)
    endif()
    install(FILES ${QEL2MID_MAN_PAGE}
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(TARGETS ${programs} RUNTIME DESTINATION ${bin_dir})
  list(TRANSFORM linked PREPEND ${notices}/)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
                ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${linked}
          DESTINATION ${doc_dir})
else()
  install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QEL2MID_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(NOT WIN32)
    # The desktop's name for a Qel file (application/x-qel, as the page's
    # manifest says), by its extension and by its first four bytes.
    install(FILES ${PROJECT_SOURCE_DIR}/release/mime/qel2mid.xml
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
  endif()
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
if(QEL2MID_PACKAGE STREQUAL "archive")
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
