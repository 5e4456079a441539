# The interface, compiled into the program: npm installs its packages, Vite builds it, and the embed_files
# tool turns the built files into the static library vkt_embedded_ui (find_embedded_file() in
# embedded_files.h).
#
# Included from the top-level CMakeLists.txt after project(). Settings:
#   VKT_UI_DIR       the interface's npm project (default: <source>/ui)
#   VKT_UI_DIST_DIR  where Vite writes the build (default: <build>/ui-dist, so that build folders never
#                    share or overwrite each other's output)
# Targets: vkt_embed_files (the host tool), vkt_ui (the Vite build alone), vkt_embedded_ui (the library).
#
# This file also runs as a script (cmake -P) for the package step below.

if(CMAKE_SCRIPT_MODE_FILE)
  # npm ci deletes node_modules before installing, so it runs only when the installed packages are missing
  # or older than the lock file; a fresh build folder over an up-to-date node_modules installs nothing.
  set(installed "${UI_DIR}/node_modules/.package-lock.json")
  if(NOT EXISTS "${installed}" OR "${UI_DIR}/package-lock.json" IS_NEWER_THAN "${installed}")
    execute_process(COMMAND "${NPM}" ci --no-audit --no-fund WORKING_DIRECTORY "${UI_DIR}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(TOUCH "${STAMP}")
  return()
endif()

set(VKT_UI_DIR "${CMAKE_SOURCE_DIR}/ui" CACHE PATH "The interface's npm project")
set(VKT_UI_DIST_DIR "${CMAKE_BINARY_DIR}/ui-dist" CACHE PATH "Where Vite writes the built interface")
find_program(NPM npm REQUIRED)

get_filename_component(VKT_EMBED_FILES_DIR "${CMAKE_CURRENT_LIST_DIR}/../tools/embed_files" ABSOLUTE)
set(VKT_EMBEDDED_UI_CMAKE "${CMAKE_CURRENT_LIST_FILE}")

add_executable(vkt_embed_files "${VKT_EMBED_FILES_DIR}/embed_files.cpp")
target_compile_features(vkt_embed_files PRIVATE cxx_std_20)
target_compile_options(vkt_embed_files PRIVATE ${VKT_WARNINGS})

# Writes the list of `files` to <build>/generated/<name>.files when the list changed, and returns its path
# in `out_var`. Ninja compares only times, so a deleted or renamed input would leave its outputs looking
# up to date; depending on this list as well catches that, since the glob reruns the configuration.
function(vkt_input_list out_var name)
  set(path "${CMAKE_BINARY_DIR}/generated/${name}.files")
  string(JOIN "\n" content ${ARGN})
  set(previous "")
  if(EXISTS "${path}")
    file(READ "${path}" previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE "${path}" "${content}")
  endif()
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()

# vkt_embed_directory(<library> <folder> <output.cpp> [DEPENDS <file>...])
# A static library whose find_embedded_file() serves the files of <folder>. DEPENDS names what the folder's
# contents come from. The tool leaves an unchanged output alone, and Ninja's restat then skips the
# recompile.
function(vkt_embed_directory library folder output)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "DEPENDS")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND vkt_embed_files "${folder}" "${output}"
    DEPENDS vkt_embed_files ${ARG_DEPENDS}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${library} STATIC "${output}")
  target_include_directories(${library} PUBLIC "${VKT_EMBED_FILES_DIR}")
  target_compile_features(${library} PUBLIC cxx_std_17)
  target_compile_options(${library} PRIVATE ${VKT_WARNINGS})
endfunction()

# Packages. The installed lock file is a byproduct so that a deleted node_modules is installed again.
set(VKT_UI_PACKAGES_STAMP "${CMAKE_BINARY_DIR}/ui-npm-ci.stamp")
add_custom_command(
  OUTPUT "${VKT_UI_PACKAGES_STAMP}"
  BYPRODUCTS "${VKT_UI_DIR}/node_modules/.package-lock.json"
  COMMAND "${CMAKE_COMMAND}" "-DNPM=${NPM}" "-DUI_DIR=${VKT_UI_DIR}" "-DSTAMP=${VKT_UI_PACKAGES_STAMP}"
          -P "${VKT_EMBEDDED_UI_CMAKE}"
  DEPENDS "${VKT_UI_DIR}/package-lock.json" "${VKT_EMBEDDED_UI_CMAKE}"
  COMMENT "Installing the interface's npm packages if the lock file changed"
  VERBATIM)

# The Vite build, again whenever a source or a setting of the interface changes.
file(GLOB_RECURSE VKT_UI_SOURCES CONFIGURE_DEPENDS "${VKT_UI_DIR}/src/*" "${VKT_UI_DIR}/public/*")
file(GLOB VKT_UI_SETTINGS CONFIGURE_DEPENDS "${VKT_UI_DIR}/tsconfig*.json")
list(APPEND VKT_UI_SOURCES ${VKT_UI_SETTINGS} "${VKT_UI_DIR}/index.html" "${VKT_UI_DIR}/package.json"
     "${VKT_UI_DIR}/vite.config.ts")
vkt_input_list(VKT_UI_SOURCE_LIST ui_sources ${VKT_UI_SOURCES})
set(VKT_UI_BUILD_STAMP "${CMAKE_BINARY_DIR}/ui-build.stamp")
add_custom_command(
  OUTPUT "${VKT_UI_BUILD_STAMP}"
  # --emptyOutDir: Vite keeps an output folder outside the project as it is, and stale hashed assets would
  # be embedded along with the new ones.
  COMMAND "${NPM}" run build -- --outDir "${VKT_UI_DIST_DIR}" --emptyOutDir --logLevel warn
  COMMAND "${CMAKE_COMMAND}" -E touch "${VKT_UI_BUILD_STAMP}"
  DEPENDS "${VKT_UI_PACKAGES_STAMP}" ${VKT_UI_SOURCES} "${VKT_UI_SOURCE_LIST}"
  WORKING_DIRECTORY "${VKT_UI_DIR}"
  COMMENT "Building the interface with Vite"
  VERBATIM)
add_custom_target(vkt_ui DEPENDS "${VKT_UI_BUILD_STAMP}")

vkt_embed_directory(vkt_embedded_ui "${VKT_UI_DIST_DIR}" "${CMAKE_BINARY_DIR}/generated/embedded_files.cpp"
                    DEPENDS "${VKT_UI_BUILD_STAMP}")

# vkt_add_embed_files_test(): the embedder's own test (target embed_files_tests), over tools/embed_files/
# testdata. Call it where tests are registered, after include(CTest) and with GTest available.
function(vkt_add_embed_files_test)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(testdata "${VKT_EMBED_FILES_DIR}/testdata")
  file(GLOB_RECURSE testdata_files CONFIGURE_DEPENDS "${testdata}/*")
  vkt_input_list(testdata_list embed_files_testdata ${testdata_files})
  vkt_embed_directory(vkt_embedded_testdata "${testdata}" "${CMAKE_BINARY_DIR}/generated/embedded_testdata.cpp"
                      DEPENDS ${testdata_files} "${testdata_list}")
  add_executable(embed_files_tests "${VKT_EMBED_FILES_DIR}/embed_files_test.cpp")
  target_compile_options(embed_files_tests PRIVATE ${VKT_WARNINGS})
  target_compile_definitions(embed_files_tests PRIVATE "VKT_EMBED_TESTDATA=\"${testdata}\""
                             "VKT_EMBED_FILES_TOOL=\"$<TARGET_FILE:vkt_embed_files>\"")
  target_link_libraries(embed_files_tests PRIVATE vkt_embedded_testdata GTest::gtest_main)
  gtest_discover_tests(embed_files_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60 LABELS cpp)
endfunction()
