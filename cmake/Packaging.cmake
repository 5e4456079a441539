# What an installation holds besides the program, and the .deb and .rpm packages that carry it (CPack;
# scripts/package builds both). Included from the top-level CMakeLists.txt once the program's targets exist.
#
# Layout below the install prefix, with VKT_INSTALL_PROGRAM_DIR = lib/vkt-configurator as the packages use:
#   lib/vkt-configurator/vkt-configurator               the program; bin/vkt-configurator links to it
#   lib/vkt-configurator/binaries/                      the flashing programs (cmake/FlashProgram.cmake)
#   lib/vkt-configurator/licenses/THIRD-PARTY-NOTICES.txt
#   lib/udev/rules.d/70-vkt-pedals.rules                the USB access rule the program itself installs
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man1, share/doc/vkt-configurator,
#   share/bash-completion/completions/vkt-configurator
# The program finds its flashing program and its notices beside itself, in the build tree as when installed.

set(VKT_APP_ID com.vektorik.configurator)
set(VKT_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(VKT_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
find_program(NODE node REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

# The third-party notices, generated from the interface's lock file and installed packages and from the
# Debian packages of the C++ libraries.
set(VKT_NOTICES_FILE ${CMAKE_BINARY_DIR}/licenses/THIRD-PARTY-NOTICES.txt)
add_custom_command(
  OUTPUT ${VKT_NOTICES_FILE}
  COMMAND ${NODE} ${VKT_PACKAGING_DIR}/notices/generate-notices.mjs --ui-dir ${VKT_UI_DIR}
          --libraries ${VKT_PACKAGING_DIR}/notices/libraries.json --version ${PROJECT_VERSION}
          --output ${VKT_NOTICES_FILE}
  DEPENDS ${VKT_PACKAGING_DIR}/notices/generate-notices.mjs ${VKT_PACKAGING_DIR}/notices/libraries.json
          ${VKT_UI_DIR}/package-lock.json ${VKT_UI_PACKAGES_STAMP}
  COMMENT "Writing the third-party notices"
  VERBATIM)

# The USB access rule, written by the program's own code so that the package's copy is the same text.
add_executable(vkt-write-udev-rule ${VKT_PACKAGING_DIR}/udev/write_udev_rule_main.cpp)
target_compile_options(vkt-write-udev-rule PRIVATE ${VKT_WARNINGS})
target_link_libraries(vkt-write-udev-rule PRIVATE vkt_firmware)
set(VKT_UDEV_RULE_FILE ${VKT_PACKAGING_OUT}/70-vkt-pedals.rules)
add_custom_command(
  OUTPUT ${VKT_UDEV_RULE_FILE}
  COMMAND vkt-write-udev-rule ${VKT_UDEV_RULE_FILE}
  DEPENDS vkt-write-udev-rule
  COMMENT "Writing the USB access rule"
  VERBATIM)

# The icon: the interface's own mark, as SVG and rendered to the usual PNG sizes.
set(VKT_ICON_SVG ${VKT_UI_DIR}/public/vkt.svg)
set(VKT_ICON_SIZES 16 24 32 48 64 128 256 512)
set(VKT_ICON_FILES)
foreach(size IN LISTS VKT_ICON_SIZES)
  set(png ${VKT_PACKAGING_OUT}/icons/${size}x${size}/${VKT_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VKT_PACKAGING_OUT}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${png} ${VKT_ICON_SVG}
    DEPENDS ${VKT_ICON_SVG}
    VERBATIM)
  list(APPEND VKT_ICON_FILES ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${VKT_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps RENAME ${VKT_APP_ID}.svg)

# The man page and the Debian changelog, compressed as Debian wants them (-n: no time stamp inside).
configure_file(${VKT_PACKAGING_DIR}/man/vkt-configurator.1.in ${VKT_PACKAGING_OUT}/vkt-configurator.1 @ONLY)
configure_file(${VKT_PACKAGING_DIR}/debian/changelog.in ${VKT_PACKAGING_OUT}/changelog @ONLY)
set(VKT_GZIPPED_FILES)
foreach(file vkt-configurator.1 changelog)
  add_custom_command(
    OUTPUT ${VKT_PACKAGING_OUT}/${file}.gz
    COMMAND ${GZIP} -9 -n -f -k ${VKT_PACKAGING_OUT}/${file}
    DEPENDS ${VKT_PACKAGING_OUT}/${file}
    VERBATIM)
  list(APPEND VKT_GZIPPED_FILES ${VKT_PACKAGING_OUT}/${file}.gz)
endforeach()

add_custom_target(vkt_installed_files ALL
  DEPENDS ${VKT_NOTICES_FILE} ${VKT_UDEV_RULE_FILE} ${VKT_ICON_FILES} ${VKT_GZIPPED_FILES})

# The command on the PATH: a relative link to the program in its own folder.
install(TARGETS vkt-configurator DESTINATION ${VKT_INSTALL_PROGRAM_DIR})
install(FILES ${VKT_NOTICES_FILE} DESTINATION ${VKT_INSTALL_PROGRAM_DIR}/licenses)
if(NOT VKT_INSTALL_PROGRAM_DIR STREQUAL "bin")
  file(RELATIVE_PATH link_target ${CMAKE_INSTALL_PREFIX}/bin
       ${CMAKE_INSTALL_PREFIX}/${VKT_INSTALL_PROGRAM_DIR}/vkt-configurator)
  file(CREATE_LINK ${link_target} ${VKT_PACKAGING_OUT}/vkt-configurator SYMBOLIC)
  install(FILES ${VKT_PACKAGING_OUT}/vkt-configurator DESTINATION bin)
endif()
install(FILES ${VKT_UDEV_RULE_FILE} DESTINATION lib/udev/rules.d)
install(FILES ${VKT_PACKAGING_DIR}/desktop/${VKT_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${VKT_PACKAGING_DIR}/desktop/${VKT_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${VKT_PACKAGING_OUT}/vkt-configurator.1.gz DESTINATION share/man/man1)
# Bash completion of the command line's subcommands, where bash-completion looks for it on demand.
install(FILES ${VKT_PACKAGING_DIR}/completion/vkt-configurator.bash DESTINATION share/bash-completion/completions
        RENAME vkt-configurator)
install(FILES ${VKT_PACKAGING_DIR}/debian/copyright ${VKT_PACKAGING_OUT}/changelog.gz
        DESTINATION share/doc/vkt-configurator)

# The packages. Both reload udev after installing or removing the rule.
set(CPACK_PACKAGE_NAME vkt-configurator)
set(CPACK_PACKAGE_VENDOR Vektorik)
set(CPACK_PACKAGE_CONTACT "Vektorik <support@vektorik.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for VKT Pedals sim-racing pedals")
set(CPACK_PACKAGE_DESCRIPTION "The VKT Pedals Configurator shows the live readings of the pedal set's clutch,
brake and throttle, calibrates them, edits their response curves and the ten
profiles stored in the pedal, tunes the load-cell brake and updates the pedal's
firmware. It installs the udev rule that lets the person at the computer use
the pedal, and works without a pedal through its built-in simulated pedal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/node_modules/;/\\\\.git/")

configure_file(${VKT_PACKAGING_DIR}/reload-udev.sh ${VKT_PACKAGING_OUT}/deb/postinst COPYONLY)
configure_file(${VKT_PACKAGING_DIR}/reload-udev.sh ${VKT_PACKAGING_OUT}/deb/postrm COPYONLY)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vektorik.com)
# Library dependencies from the program's own links (dpkg-shlibdeps): WebKitGTK 4.1, GTK 3, hidapi, libcurl,
# OpenSSL and the rest, at the versions it was built against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS pkexec)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${VKT_PACKAGING_OUT}/deb/postinst ${VKT_PACKAGING_OUT}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-proprietary")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_URL https://vektorik.com)
# Requirements come from the program's links (rpmbuild's automatic requirements: library sonames), which
# hold on every RPM distribution; pkexec is polkit's.
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none\nRecommends: polkit")
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE ${VKT_PACKAGING_DIR}/reload-udev.sh)
set(CPACK_RPM_POST_UNINSTALL_SCRIPT_FILE ${VKT_PACKAGING_DIR}/reload-udev.sh)
# Folders the system already owns stay out of the package's file list.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/lib/udev /usr/lib/udev/rules.d /usr/share/applications /usr/share/metainfo /usr/share/man
    /usr/share/man/man1 /usr/share/bash-completion /usr/share/bash-completion/completions /usr/share/icons /usr/share/icons/hicolor /usr/share/doc)
foreach(size IN LISTS VKT_ICON_SIZES ITEMS scalable)
  set(dir /usr/share/icons/hicolor/${size})
  if(NOT size STREQUAL "scalable")
    set(dir /usr/share/icons/hicolor/${size}x${size})
  endif()
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${dir} ${dir}/apps)
endforeach()

set(CPACK_GENERATOR DEB RPM)
include(CPack)
