# What this build of the updater is for, and the firmware image it carries.
#
#   VESKBSL_TARGET          "sensor" (default): digital sensors behind a Pelmirat or a QUORL
#                           communication device; "instrument": an instrument or logger cabled to
#                           the computer.
#   VESKBSL_FIRMWARE_FILE   the maker's TI-Text image to embed, named "<product> <version>.txt"
#                           (the name gives product and version, as for a file opened in service
#                           mode). Empty: a stand-in made by tools/make_firmware_image.cpp
#                           (firmware/OMB-3 3.26.txt for sensors, generated for instruments).
#   VESKBSL_SENSOR_TYPE     sensor build: the SDI-12 sensor-type code of the image (94, the OMB-3)
#   VESKBSL_PRODUCT_NAME    sensor build: that type's name ("OMB-3 Rain Gauge"); a test checks it
#                           against the program's sensor-type table
#   VESKBSL_INSTRUMENT      instrument build with the stand-in: the device-type code word (RP,
#                           BR4, ...) and VESKBSL_INSTRUMENT_VERSION its version ("3.40")
#
# Sets VESKBSL_EMBED_FILE (the file to embed) and the variables build_constants.h.in uses.

set(VESKBSL_TARGET "sensor" CACHE STRING "What this build updates: sensor or instrument")
set_property(CACHE VESKBSL_TARGET PROPERTY STRINGS sensor instrument)
set(VESKBSL_FIRMWARE_FILE "" CACHE FILEPATH
  "The maker's TI-Text firmware file to embed (empty: the stand-in made by our image tool)")
set(VESKBSL_SENSOR_TYPE 94 CACHE STRING "Sensor build: SDI-12 sensor-type code of the image")
set(VESKBSL_PRODUCT_NAME "OMB-3 Rain Gauge" CACHE STRING
  "Sensor build: the sensor-type name of VESKBSL_SENSOR_TYPE")
set(VESKBSL_INSTRUMENT "RP" CACHE STRING
  "Instrument build with the stand-in image: device-type code word (RP, BR4, ...)")
set(VESKBSL_INSTRUMENT_VERSION "3.40" CACHE STRING
  "Instrument build with the stand-in image: its version")

set(_standin_sensor "${PROJECT_SOURCE_DIR}/firmware/OMB-3 3.26.txt")

# The device-type table's rows in order: code word and display name of each.
file(STRINGS "${PROJECT_SOURCE_DIR}/src/bsl/device_type_table.cpp" _rows
  REGEX "^  {\"[^\"]*\", +\"[^\"]*\",")
function(veskbsl_device_row code out_row out_name)
  string(TOUPPER "${code}" code)
  set(index 0)
  foreach(line IN LISTS _rows)
    string(REGEX MATCH "^  {\"([^\"]*)\", +\"([^\"]*)\"," _m "${line}")
    if(index GREATER 0 AND CMAKE_MATCH_1 STREQUAL code)
      set(${out_row} ${index} PARENT_SCOPE)
      set(${out_name} "${CMAKE_MATCH_2}" PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out_row} -1 PARENT_SCOPE)
endfunction()

# "RP 3.40" -> 340: the digits of the last blank-separated word, as the program reads them.
function(veskbsl_version_of name out)
  string(REGEX MATCH "[^ ]+$" word "${name}")
  string(REGEX REPLACE "[^0-9]" "" digits "${word}")
  if(NOT name MATCHES " " OR digits STREQUAL "")
    message(FATAL_ERROR "The firmware file \"${name}.txt\" must be named \"<product> <version>.txt\"")
  endif()
  math(EXPR number "${digits}")
  set(${out} ${number} PARENT_SCOPE)
endfunction()

if(VESKBSL_FIRMWARE_FILE AND NOT VESKBSL_FIRMWARE_FILE STREQUAL _standin_sensor)
  if(NOT EXISTS "${VESKBSL_FIRMWARE_FILE}")
    message(FATAL_ERROR "VESKBSL_FIRMWARE_FILE ${VESKBSL_FIRMWARE_FILE} does not exist")
  endif()
  set(VESKBSL_EMBED_FILE "${VESKBSL_FIRMWARE_FILE}")
  set(VESKBSL_BUILD_STAND_IN false)
elseif(VESKBSL_TARGET STREQUAL "instrument")
  set(VESKBSL_EMBED_FILE
    "${CMAKE_BINARY_DIR}/firmware/${VESKBSL_INSTRUMENT} ${VESKBSL_INSTRUMENT_VERSION}.txt")
  set(VESKBSL_BUILD_STAND_IN true)
else()
  set(VESKBSL_EMBED_FILE "${_standin_sensor}")
  set(VESKBSL_BUILD_STAND_IN true)
endif()

get_filename_component(VESKBSL_FIRMWARE_NAME "${VESKBSL_EMBED_FILE}" NAME)
string(REGEX REPLACE "\\.txt$" "" VESKBSL_FIRMWARE_BASE "${VESKBSL_FIRMWARE_NAME}")
veskbsl_version_of("${VESKBSL_FIRMWARE_BASE}" VESKBSL_IMAGE_VERSION)

if(VESKBSL_TARGET STREQUAL "instrument")
  # The image's kind is the code word its name starts with, as when a file is opened.
  string(REGEX MATCH "^[^ _-]+" _code "${VESKBSL_FIRMWARE_BASE}")
  veskbsl_device_row("${_code}" VESKBSL_IMAGE_DEVICE_TYPE VESKBSL_PRODUCT_NAME_BUILT)
  if(VESKBSL_IMAGE_DEVICE_TYPE LESS 1 OR VESKBSL_IMAGE_DEVICE_TYPE EQUAL 10)
    message(FATAL_ERROR "\"${VESKBSL_FIRMWARE_NAME}\" names no instrument of the device-type table")
  endif()
  set(VESKBSL_BUILD_SENSOR_MODE false)
  set(VESKBSL_BUILD_SENSOR_TYPE 0)
elseif(VESKBSL_TARGET STREQUAL "sensor")
  set(VESKBSL_IMAGE_DEVICE_TYPE 10)
  set(VESKBSL_PRODUCT_NAME_BUILT "${VESKBSL_PRODUCT_NAME}")
  set(VESKBSL_BUILD_SENSOR_MODE true)
  set(VESKBSL_BUILD_SENSOR_TYPE ${VESKBSL_SENSOR_TYPE})
else()
  message(FATAL_ERROR "VESKBSL_TARGET must be sensor or instrument, not ${VESKBSL_TARGET}")
endif()

set(VESKBSL_BUILD_PRODUCT "${VESKBSL_PRODUCT_NAME_BUILT}")
configure_file(${PROJECT_SOURCE_DIR}/src/bsl/build_constants.h.in
  ${CMAKE_BINARY_DIR}/src/generated/bsl/build_constants.h @ONLY)

if(VESKBSL_BUILD_STAND_IN)
  set(_kind "stand-in image")
else()
  set(_kind "the maker's image")
endif()
message(STATUS "VeskBSL build for ${VESKBSL_TARGET}s: ${VESKBSL_BUILD_PRODUCT}, ${_kind} "
  "\"${VESKBSL_FIRMWARE_NAME}\" (version ${VESKBSL_IMAGE_VERSION}, device type "
  "${VESKBSL_IMAGE_DEVICE_TYPE})")
