# What is fixed when the program is built: the server, the maker's public keys and the bootloader key
# digests. The defaults are the project's own development keys (their private halves live in tools/keys as
# test fixtures); a release build sets the maker's values.

set(VKT_SERVER_BASE_URL "https://configurator.vektorik.com/configurator/v1" CACHE STRING
  "Base address of the maker's configurator server; empty for a build without a server")

# Ed25519 public key (base64 of the 32 key bytes) trusted for the firmware list under key id "catalogue-1".
set(VKT_CATALOGUE_PUBLIC_KEY "+sLz3xKaDfx3klSwzvA4xvhWs8/swvIFavVtUT1qqYY=" CACHE STRING "Trusted firmware-list key catalogue-1 (base64, 32 bytes)")
# The 25 ASCII characters of the signing context label; the program appends the line feed that ends it.
set(VKT_CATALOGUE_CONTEXT "VKT-FIRMWARE-CATALOGUE-V1" CACHE STRING "Firmware-list signing context label without its final line feed")

# SHA-256 digests (64 lower-case hex characters) of the bootloader public keys: development key, key 1, key 2.
set(VKT_BOOTLOADER_KEY_DIGEST_DEV "ffe52cf5e65fbca1f1082d71f5e16a90de624c13f594edb2a954f449b0cba657" CACHE STRING "Bootloader development key digest")
set(VKT_BOOTLOADER_KEY_DIGEST_1 "d0f4db193c15e346c7e749dae0bff8cdbe281e8a78aaa93aae6d8765b50a9fab" CACHE STRING "Bootloader key 1 digest")
set(VKT_BOOTLOADER_KEY_DIGEST_2 "e6d790f65427a4551b455e6bfc8a16a07478b62e095c62fa9c6570e8ad51c9a0" CACHE STRING "Bootloader key 2 digest")

# minisign public key for application updates: base64 of the whole public key file (comment line and key
# line, 152 characters). The default is the development key tools/keys/updater-dev.pub; the placeholder
# "VKT_UPDATER_PUBKEY_NOT_SET" means a build without updates.
set(VKT_UPDATER_PUBLIC_KEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQzRBNUNEMEZFMkQ5RTQ4QgpSV1NMNU5uaUQ4Mmx4Tlp5NENtdzJ4b05BeE1ZU1lnNzJVZHBORWlNbUswZmY4b04wU3JWOGh1TAo=" CACHE STRING "minisign public key for application updates")
# The folder (below the install prefix) the configurator is installed in; its helper programs go below it,
# in binaries/, and its resource files beside it, as in the build tree.
set(VKT_INSTALL_PROGRAM_DIR bin CACHE STRING "Folder (below the install prefix) of the configurator program")
configure_file(${CMAKE_SOURCE_DIR}/core/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/core/build_settings.h @ONLY)

# The package kind this build is shipped as: deb, rpm, or empty for a plain build (AppImage is found at run
# time). It has a header of its own, read by one source file, so that scripts/package switches it between
# the two packages by recompiling that file alone.
set(VKT_PACKAGE_KIND "" CACHE STRING "Package kind recorded in the program: deb, rpm or empty")
set_property(CACHE VKT_PACKAGE_KIND PROPERTY STRINGS "" deb rpm)
configure_file(${CMAKE_SOURCE_DIR}/app_update/package_kind_setting.h.in
               ${CMAKE_BINARY_DIR}/generated/app_update/package_kind_setting.h @ONLY)
