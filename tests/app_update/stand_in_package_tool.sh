#!/bin/sh
# A package tool (apt-get, dnf) for the package installer's tests. It records, in the folder
# $VKT_TEST_PACKAGE_RECORDS: its command line (its name, then its arguments, one a line), the bytes of the
# package file (its last argument), and the owner and mode of that file's folder and of the file. With
# $VKT_TEST_PACKAGE_TOOL_FAILS set, it then fails with that code and an error line, as apt-get does.
records=${VKT_TEST_PACKAGE_RECORDS:?}
for package; do :; done
printf '%s\n' "$(basename "$0")" "$@" >"$records/command"
cat "$package" >"$records/installed"
stat -c '%u %a' "$(dirname "$package")" "$package" >"$records/owners"
if [ -n "${VKT_TEST_PACKAGE_TOOL_FAILS:-}" ]; then
  echo "Reading package lists..."
  echo "E: Unmet dependencies." >&2
  exit "$VKT_TEST_PACKAGE_TOOL_FAILS"
fi
