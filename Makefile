# Thin wrapper around the CMake build.
#   make            build the programs and the test suites into build/
#   make test       build and run every test (CTest with GoogleTest)
#   make demo       build the programs only, make a demo tree in a temporary directory, run trovex there
#   make fuzz       run each fuzzer for FUZZ_SECONDS
#   make install    build the programs and install them into PREFIX (default /usr/local)
#   make uninstall  remove from PREFIX what make install put there
#   make deb        build the Debian package into build/package
#   make windows    cross-build for 64-bit Windows into build-windows/, leaving build-windows/trovex-windows.zip
#   make test-windows  build that and run its suites under Wine
# SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/.

SANITIZE ?= 0
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Ninja where it is installed: its output is one line a step, without make's
# "Entering directory" lines.
GENERATOR := $(if $(shell command -v ninja),-G Ninja,)
ifeq ($(SANITIZE),1)
BUILD := build-sanitize
CMAKE_FLAGS := -DTROVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
BUILD := build
CMAKE_FLAGS :=
endif

.PHONY: all deps test-deps configure configure-programs programs test demo fuzz clean install uninstall deb \
  windows-deps windows test-windows

all: configure
	cmake --build $(BUILD) -j $(JOBS)

# What building the programs needs, and that with what the tests need.
deps:
	@scripts/install-deps build
test-deps:
	@scripts/install-deps test

# A build with its test suites; a build made only for the programs gets them
# when it is configured again here.
configure: test-deps
	@grep -qx 'TROVEX_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS) -DTROVEX_TESTS=ON

# Any build will do for the programs; a new one is made without the tests,
# so that GoogleTest is not needed.
configure-programs: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS) -DTROVEX_TESTS=OFF

programs: configure-programs
	cmake --build $(BUILD) -j $(JOBS) --target programs

test: all
	scripts/run-tests $(BUILD) --output-on-failure -j $(JOBS)

install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall: programs
	scripts/uninstall $(BUILD) $(PREFIX)

deb: programs
	cd $(BUILD) && cpack -G DEB

demo: programs
	scripts/demo $(BUILD)/bin

clean:
	rm -rf build build-sanitize build-windows

# The Windows build: MinGW-w64's cross compiler, zlib built for it, and
# Wine for the build's own tools and the suites.
windows-deps:
	@scripts/install-deps windows
windows: windows-deps
	@test -f build-windows/CMakeCache.txt || cmake -S . -B build-windows $(GENERATOR) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTROVEX_TESTS=ON
	cmake/wine-run --session cmake --build build-windows -j $(JOBS)
test-windows: windows
	cmake/wine-run --session scripts/run-tests build-windows --output-on-failure -j $(JOBS)

FUZZ_SECONDS ?= 60
fuzz: test-deps
	@test -f build-fuzz/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DTROVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-fuzz -j $(JOBS)
	scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)
