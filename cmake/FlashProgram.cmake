# The flashing program: Debian's dfu-util 0.11, shipped beside the configurator as binaries/vkt-dfu-util. It
# holds no code of ours. The build tree gets a copy in the same place as the installation, so that the
# program finds it the same way in both.
find_program(VKT_DFU_UTIL dfu-util REQUIRED)
execute_process(COMMAND ${VKT_DFU_UTIL} --version OUTPUT_VARIABLE VKT_DFU_UTIL_VERSION ERROR_QUIET)
if(NOT VKT_DFU_UTIL_VERSION MATCHES "^dfu-util 0\\.11")
  message(WARNING "${VKT_DFU_UTIL} is not dfu-util 0.11: the output the configurator reads may differ")
endif()

set(VKT_FLASH_PROGRAM ${CMAKE_BINARY_DIR}/binaries/vkt-dfu-util)
# configure_file copies again whenever the packaged program changes, and keeps its permissions.
configure_file(${VKT_DFU_UTIL} ${VKT_FLASH_PROGRAM} COPYONLY)

# Installed below the configurator's folder (VKT_INSTALL_PROGRAM_DIR) as in the build tree.
install(PROGRAMS ${VKT_DFU_UTIL} DESTINATION ${VKT_INSTALL_PROGRAM_DIR}/binaries RENAME vkt-dfu-util)

# The simulated pedal's flashing program: writes dfu-util 0.11's output for the image it is given and opens
# no USB device. The configurator runs it, from the same folder, only for its simulated pedal.
add_executable(vkt-dfu-util-simulated firmware/flash/simulated_dfu_util_main.cpp)
target_compile_options(vkt-dfu-util-simulated PRIVATE ${VKT_WARNINGS})
target_link_libraries(vkt-dfu-util-simulated PRIVATE vkt_firmware)
set_target_properties(vkt-dfu-util-simulated PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/binaries)
install(TARGETS vkt-dfu-util-simulated DESTINATION ${VKT_INSTALL_PROGRAM_DIR}/binaries)
