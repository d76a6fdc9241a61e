# Installs the build into PREFIX and starts the installed desktop program on Qt's offscreen
# platform; it saves a picture of its window and ends. Fails when anything is missing.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

foreach(file bin/veskbsl bin/veskbsl-cli bin/veskbsl-sim share/applications/veskbsl.desktop
             share/icons/hicolor/48x48/apps/veskbsl.png
             share/icons/hicolor/scalable/apps/veskbsl.svg)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_CONFIG_HOME} ${PREFIX}/home/config)
set(ENV{XDG_DATA_HOME} ${PREFIX}/home/data)
set(ENV{VESKBSL_SNAPSHOT} ${PREFIX}/window.png)
set(ENV{VESKBSL_WEB_HOST} http://127.0.0.1:9)
execute_process(COMMAND ${PREFIX}/bin/veskbsl RESULT_VARIABLE started TIMEOUT 60
  OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT started EQUAL 0)
  message(FATAL_ERROR "the installed veskbsl did not start: ${started}\n${out}")
endif()
file(SIZE ${PREFIX}/window.png picture)
if(picture LESS 2000)
  message(FATAL_ERROR "the window's picture is empty (${picture} bytes)")
endif()
execute_process(COMMAND ${PREFIX}/bin/veskbsl-cli --help RESULT_VARIABLE helped OUTPUT_QUIET)
if(NOT helped EQUAL 0)
  message(FATAL_ERROR "the installed veskbsl-cli --help failed: ${helped}")
endif()
message(STATUS "installed into ${PREFIX}; the window came up")
