# veskbsl_windows_resource(TARGET DESCRIPTION): gives a Windows program the maker's icon and a
# version resource carrying the project's version (what Explorer's Details tab shows). Does
# nothing elsewhere.
function(veskbsl_windows_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(VESKBSL_RC_NAME ${target})
  set(VESKBSL_RC_DESCRIPTION "${description}")
  set(VESKBSL_ICON_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/veskbsl.ico)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
