# Gives a Windows program a VERSIONINFO resource with the project's
# version, so that Explorer's Properties show which release it is.
function(qel2mid_version_resource target description)
  set(rc_name ${target})
  set(rc_description ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
