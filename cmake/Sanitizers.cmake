# Sanitizer builds of the tests (scripts/sanitize): VKT_SANITIZE=address,undefined or thread instruments every
# target of the build folder. A finding ends the test that made it (no recovery), so that ctest sees it fail.
set(VKT_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address,undefined or thread")
set_property(CACHE VKT_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")

if(VKT_SANITIZE)
  if(NOT VKT_SANITIZE MATCHES "^(address,undefined|address|undefined|thread)$")
    message(FATAL_ERROR "VKT_SANITIZE is address,undefined, address, undefined or thread, not ${VKT_SANITIZE}")
  endif()
  # Unoptimised with line tables only: reports name the lines, and the build costs far less than an
  # optimised one (the tests wait for devices, servers and clocks more than they compute).
  add_compile_options(-fsanitize=${VKT_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -O0 -g1)
  add_link_options(-fsanitize=${VKT_SANITIZE})
endif()

# An instrumented build compiles every library again: the heavy library headers are compiled once per
# target instead of once per source file.
function(vkt_sanitizer_precompiled_headers)
  if(NOT VKT_SANITIZE)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    set(headers <nlohmann/json.hpp> <fmt/format.h> <string> <vector> <map> <memory> <functional> <optional>
        <filesystem> <chrono> <mutex> <thread>)
    if(target MATCHES "_tests$")
      list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()
