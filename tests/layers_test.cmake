# The layering check (cmake/Layers.cmake) over tests/fixtures/layers: each include that reaches upward,
# sideways, into a subfolder's layer that is not linked, or out by a relative name is reported once, and the
# includes a layer may make (its own, what it links, headers of no layer) are not.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DRULES=${FIXTURE}/rules.cmake -P ${LAYERS}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The check passed a tree that reaches across its layers:\n${output}")
endif()

set(expected
  "core/log.h includes pedal/device.h (pedal/)"
  "pedal/device.cpp includes app/app_state.h (app/)"
  "pedal/device.cpp includes services/net/server.h (services/)"
  "pedal/device.cpp includes ../app/app_state.h:"
  "services/shares.cpp includes app/app_state.h (app/)"
  "app/app.cpp includes app/window/face.h (app/window/)")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "Not reported: ${line}\nThe check said:\n${output}")
  endif()
endforeach()

string(REGEX MATCHALL "[a-z/_.]+ includes [^\n]+" reported "${output}")
list(LENGTH reported count)
list(LENGTH expected wanted)
if(NOT count EQUAL wanted)
  message(FATAL_ERROR "Reported ${count} includes where ${wanted} reach across:\n${output}")
endif()
