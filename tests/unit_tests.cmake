# The GoogleTest programs, one per layer (included from tests/CMakeLists.txt unless VKT_UNIT_TESTS is OFF).
include(thread_suites.cmake)

# The ThreadSanitizer build runs only the threaded suites, so of each program's test sources it compiles only
# those that define one; the libraries are compiled whole all the same. A source is read again when it changes.
function(vkt_sources_with_thread_suites out_var program)
  set(pattern "")
  set(pairs ${vkt_thread_suites})
  while(pairs)
    list(POP_FRONT pairs suite suite_pattern)
    if(suite STREQUAL program)
      set(pattern "${suite_pattern}")
    endif()
  endwhile()
  set(kept "")
  foreach(source IN LISTS ARGN)
    if(source MATCHES "_test\\.cpp$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
      set(suites "")
      if(pattern)
        file(STRINGS ${path} suites REGEX "^TEST(_F|_P)?\\((${pattern}),")
      endif()
      if(NOT suites)
        continue()
      endif()
    endif()
    list(APPEND kept ${source})
  endforeach()
  set(${out_var} ${kept} PARENT_SCOPE)
endfunction()

# One executable per layer, linking the layer it tests (the suites above core drive the whole program
# through tests/support/app_fixture.h, so they link the application).
function(vkt_test_suite name library)
  set(sources ${ARGN})
  if(VKT_SANITIZE STREQUAL "thread")
    vkt_sources_with_thread_suites(sources ${name}_tests ${sources})
  endif()
  add_executable(${name}_tests ${sources} support/test_main.cpp)
  target_compile_options(${name}_tests PRIVATE ${VKT_WARNINGS})
  target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name}_tests PRIVATE VKT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name}_tests PRIVATE ${library} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT ${VKT_TEST_TIMEOUT} LABELS cpp)
endfunction()

vkt_test_suite(core vkt_core
  core/base64_test.cpp
  core/bytes_test.cpp
  core/channels_events_test.cpp
  core/child_process_test.cpp
  core/command_host_test.cpp
  core/file_write_test.cpp
  core/json_parse_test.cpp
  core/logger_test.cpp
  core/text_test.cpp
  core/version_test.cpp
  core/workers_test.cpp
)
# A program that rewrites a settings file until it is killed, for the crash-safety test.
add_executable(vkt-json-writer-for-tests core/json_writer_main.cpp)
target_compile_options(vkt-json-writer-for-tests PRIVATE ${VKT_WARNINGS})
target_link_libraries(vkt-json-writer-for-tests PRIVATE vkt_core)
add_dependencies(core_tests vkt-json-writer-for-tests)
target_compile_definitions(core_tests PRIVATE VKT_TEST_JSON_WRITER="$<TARGET_FILE:vkt-json-writer-for-tests>")

vkt_test_suite(app "vkt_app;vkt_cli"
  app/cli_files_test.cpp
  app/options_test.cpp
  app/registry_test.cpp
  app/request_lines_test.cpp
  app/stdio_host_test.cpp
  app/update_backup_test.cpp
)
vkt_test_suite(pedal vkt_app
  pedal/hid_service_test.cpp
  pedal/hidapi_backend_test.cpp
  pedal/pedal_commands_test.cpp
  pedal/protocol_test.cpp
  pedal/simulated_foot_test.cpp
  pedal/simulated_pedal_test.cpp
)
vkt_test_suite(firmware vkt_app
  firmware/catalogue_command_test.cpp
  firmware/catalogue_test.cpp
  firmware/download_test.cpp
  firmware/firmware_image_test.cpp
  firmware/firmware_image_tool_test.cpp
  firmware/flash_output_test.cpp
  firmware/flash_program_test.cpp
  firmware/flash_runner_test.cpp
  firmware/release_channels_test.cpp
  firmware/simulated_dfu_util_test.cpp
  firmware/update_mode_test.cpp
  firmware/usb_access_test.cpp
  firmware/usb_devices_test.cpp
  firmware/usb_drivers_test.cpp
)
vkt_test_suite(services vkt_app
  services/bounded_download_test.cpp
  services/files_commands_test.cpp
  services/files_notices_test.cpp
  services/files_openers_test.cpp
  services/files_test.cpp
  services/notices_test.cpp
  services/os_version_test.cpp
  services/painting_test.cpp
  services/platform_test.cpp
  services/server_state_test.cpp
  services/service_codes_test.cpp
  services/service_exchange_test.cpp
  services/shares_test.cpp
  services/stats_commands_test.cpp
  services/stats_events_test.cpp
  services/stats_sender_test.cpp
  services/stats_state_test.cpp
  services/support_log_test.cpp
  services/support_test.cpp
  services/url_test.cpp
  services/window_size_test.cpp
)
# The licence notices test reads the notices the build generated.
target_compile_definitions(services_tests PRIVATE VKT_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(services_tests vkt_installed_files)
vkt_test_suite(app_update vkt_app
  app_update/check_and_download_test.cpp
  app_update/minisign_test.cpp
  app_update/offer_test.cpp
  app_update/package_installer_test.cpp
  app_update/restart_and_settle_test.cpp
  app_update/update_file_test.cpp
)

# Real HTTPS servers on loopback for the network rules (support/https_test_server.h).
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
foreach(suite services firmware app_update)
  target_link_libraries(${suite}_tests PRIVATE PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
endforeach()

# The flashing runner's tests run the real flashing program the build placed beside the configurator.
target_compile_definitions(firmware_tests PRIVATE VKT_BUILT_PROGRAM_FOLDER="${CMAKE_BINARY_DIR}")
# The application update's tests sign packages with the minisign program and the development key.
find_program(MINISIGN minisign REQUIRED)
target_compile_definitions(app_update_tests PRIVATE VKT_MINISIGN_PROGRAM="${MINISIGN}")
# The package installer as built for the tests: the same program, but it takes its package tools from a
# folder of stand-ins that record what they were given (in the folder VKT_TEST_PACKAGE_RECORDS names).
set(VKT_TEST_PACKAGE_TOOLS ${CMAKE_CURRENT_BINARY_DIR}/package-tools)
foreach(tool apt-get dnf)
  configure_file(app_update/stand_in_package_tool.sh ${VKT_TEST_PACKAGE_TOOLS}/${tool} COPYONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
add_executable(vkt-package-installer-for-tests ${CMAKE_SOURCE_DIR}/app_update/package_installer_main.cpp
  ${CMAKE_SOURCE_DIR}/app_update/package_installer.cpp)
target_compile_options(vkt-package-installer-for-tests PRIVATE ${VKT_WARNINGS})
target_compile_definitions(vkt-package-installer-for-tests PRIVATE VKT_PACKAGE_TOOL_DIR="${VKT_TEST_PACKAGE_TOOLS}")
target_link_libraries(vkt-package-installer-for-tests PRIVATE vkt_core)
add_dependencies(app_update_tests vkt-package-installer-for-tests)
target_compile_definitions(app_update_tests PRIVATE
  VKT_TEST_PACKAGE_INSTALLER="$<TARGET_FILE:vkt-package-installer-for-tests>")

# The build-time embedder of the interface's files.
vkt_add_embed_files_test()
# The window's security rules, over the embedder's test files instead of the built interface.
vkt_test_suite(page_security "vkt_page_security;vkt_embedded_testdata"
  app/page_security_test.cpp
)

# After every suite's discovered tests, so that the lists of test names are known when it runs.
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/thread_labels.cmake)
