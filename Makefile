# Thin wrapper around the CMake build.
#   make          build everything into build/bin
#   make test     build and run every test (CTest with GoogleTest)
#   make demo     build, make a demo tree in a temporary directory, run trovex there
#   make fuzz     run each fuzzer for FUZZ_SECONDS
#   make install  build and install into PREFIX (default /usr/local)
#   make deb      build the Debian package into build/package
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

.PHONY: all deps configure test demo fuzz clean install deb

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/install-deps

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

deb: all
	cd $(BUILD) && cpack -G DEB

demo: all
	scripts/demo $(BUILD)/bin

clean:
	rm -rf build build-sanitize

FUZZ_SECONDS ?= 60
fuzz: deps
	@test -f build-fuzz/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DTROVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-fuzz -j $(JOBS)
	scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)
