# Two commands for a newcomer on a fresh machine:
#   make demo   set up, build, pack the demo product and run its installer
#   make test   set up, build, run the three test tiers (win and e2e for
#               both Windows builds: i686, the product, and x86_64), then
#               the fuzz targets a few seconds each where clang is installed
# Everything else is CMake presets (CMakePresets.json) underneath.

.PHONY: demo test setup build native win64 win32 test-native test-win test-e2e test-fuzz install windows-zip clean

demo: build
	scripts/demo.sh

# Every tier runs, also after one has failed; the run ends with one line
# per tier and build, and fails when any tier failed (scripts/test-tiers.sh).
# The fuzz tier builds its own targets (clang), and runs each a few seconds.
test: build
	scripts/test-tiers.sh native win e2e fuzz

setup:
	scripts/setup-deps.sh

build: setup
	$(MAKE) native win64 win32

# mksetup (native) packs the installers that the Windows builds test.
native:
	cmake --preset native >/dev/null
	cmake --build --preset native

win64: native
	cmake --preset win64 >/dev/null
	cmake --build --preset win64

win32: native
	cmake --preset win32 >/dev/null
	cmake --build --preset win32

test-native: native
	scripts/test-tiers.sh native
test-win: win64 win32
	scripts/test-tiers.sh win
test-e2e: win64 win32
	scripts/test-tiers.sh e2e
test-fuzz:
	scripts/test-tiers.sh fuzz

# The builder installed like any tool: bin/mksetup (optimised, the release
# preset) and both machine types' stubs and uninstallers below
# share/setupwizard/ (cmake/InstallLayout.cmake).
PREFIX ?= /usr/local
install: setup
	cmake --preset release >/dev/null
	cmake --build --preset release --target mksetup
	@for preset in win32 win64; do \
	  cmake --preset $$preset >/dev/null && cmake --build --preset $$preset --target setup uninstall || exit 1; \
	done
	scripts/install-prefix.sh "$(PREFIX)" build/release build/win32 build/win64

# The builder for Windows hosts: build/dist/setupwizard-<version>-windows-<machine>.zip
# for mksetup.exe of x86_64 and of i686, each with both machine types' stubs.
windows-zip: setup
	scripts/windows-zip.sh

clean:
	rm -rf build
