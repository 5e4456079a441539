# What is fixed when the program is built: the server, the maker's public keys and the bootloader key
# digests. The defaults are the project's own development keys (their private halves live in tools/keys as
# test fixtures); a release build sets the maker's values.

set(VKT_SERVER_BASE_URL "https://configurator.vektorik.com/configurator/v1" CACHE STRING
  "Base address of the maker's configurator server; empty for a build without a server")

# Ed25519 public key (base64 of the 32 key bytes) trusted for the firmware list under key id "catalogue-1".
set(VKT_CATALOGUE_PUBLIC_KEY "" CACHE STRING "Trusted firmware-list key catalogue-1 (base64, 32 bytes)")
# The 25 ASCII characters of the signing context label; the program appends the line feed that ends it.
set(VKT_CATALOGUE_CONTEXT "" CACHE STRING "Firmware-list signing context label without its final line feed")

# SHA-256 digests (64 lower-case hex characters) of the bootloader public keys: development key, key 1, key 2.
set(VKT_BOOTLOADER_KEY_DIGEST_DEV "" CACHE STRING "Bootloader development key digest")
set(VKT_BOOTLOADER_KEY_DIGEST_1 "" CACHE STRING "Bootloader key 1 digest")
set(VKT_BOOTLOADER_KEY_DIGEST_2 "" CACHE STRING "Bootloader key 2 digest")

# minisign public key (the base64 text) for application updates; this placeholder means a build without updates.
set(VKT_UPDATER_PUBLIC_KEY "VKT_UPDATER_PUBKEY_NOT_SET" CACHE STRING "minisign public key for application updates")
# The package kind this build is shipped as: deb, rpm, or empty for a plain build (AppImage is found at run time).
set(VKT_PACKAGE_KIND "" CACHE STRING "Package kind recorded by the packaging target")

configure_file(${CMAKE_SOURCE_DIR}/core/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/core/build_settings.h @ONLY)
