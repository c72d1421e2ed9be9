# Gives a Windows program its resources: a VERSIONINFO with the project's
# version, so that Explorer's Properties show which release it is, and an
# application manifest (cmake/windows.manifest.in). With ICON, the program
# also carries that icon, which Explorer shows for it.
#
# The manifest sets no activeCodePage: every name and message goes through
# the wide (UTF-16) calls, so the ANSI code page reaches nothing the tool
# does, and a UTF-8 one would only change how the C runtime reads a narrow
# argv that the tool never uses.
function(qel2mid_windows_resources target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ICON" "")
  set(rc_name ${target})
  set(rc_description ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows.manifest.in ${manifest} @ONLY)
  # 1 is the manifest a program is started with, 24 the manifest's type.
  set(resources "1 24 \"${manifest}\"\n")
  if(arg_ICON)
    string(APPEND resources "1 ICON \"${arg_ICON}\"\n")
  endif()
  set(extra_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  file(CONFIGURE OUTPUT ${extra_rc} CONTENT "${resources}")
  # The icon is a source too, so that the command that draws it runs first.
  target_sources(${target} PRIVATE ${rc} ${extra_rc} ${arg_ICON})
  set_source_files_properties(${extra_rc} PROPERTIES
    OBJECT_DEPENDS "${manifest};${arg_ICON}")
endfunction()
