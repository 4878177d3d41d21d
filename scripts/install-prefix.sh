#!/usr/bin/env bash
# Lays out the builder installed into PREFIX, as `make install` does (and
# the tests that run the installed mksetup): mksetup and its README from
# BUILDER_BUILD (the release build; the tests give the native one), the
# stub and the uninstaller of each machine type from the i686 and x86_64
# builds. What goes where: cmake/InstallLayout.cmake.
#
#   scripts/install-prefix.sh PREFIX BUILDER_BUILD WIN32_BUILD WIN64_BUILD
set -euo pipefail
prefix=$1
cmake --install "$2" --prefix "$prefix" --component builder
cmake --install "$3" --prefix "$prefix" --component stubs
cmake --install "$4" --prefix "$prefix" --component stubs
