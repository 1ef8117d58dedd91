# Two commands matter: `make run` and `make test`. Everything else helps them.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
CMAKE_FLAGS :=
ifeq ($(CI),true)
CMAKE_FLAGS += -DTRELVO_WERROR=ON
endif
# A second build (another preset, a fresh clone) reuses what compiled before.
ifneq ($(shell command -v ccache 2>/dev/null),)
CMAKE_FLAGS += -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
endif
# Paths relative to the checkout, so that a clone in another folder hits the cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build test run bench bench-start sanitize fuzz format clean screenshots install package package-test

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

# Installs the programs, the desktop entry, the icons and the metainfo under
# PREFIX (for a package: make install PREFIX=/usr DESTDIR=...).
PREFIX ?= /usr/local
install: build
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package of the build (the optimised build with debug info; the
# programs are stripped and their debug information goes to a -dbgsym package):
# $(BUILD_DIR)/trelvo-client_<version>_<arch>.deb.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

# lintian on the package, then installs it on this machine with apt, checks
# the installed programs and removes it again (needs root or sudo).
package-test: package
	@scripts/package-test $(BUILD_DIR)

run: build
	@scripts/run-client $(BUILD_DIR)

bench: build bench-start
	@set -e; for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; "$$b" --benchmark_min_time=0.2; done

# Start-up of the window client against a bare Qt window, under a private Xvfb.
STARTUP_RUNS ?= 15
bench-start: build
	@/usr/bin/python3 bench/startup.py --build $(BUILD_DIR) --runs $(STARTUP_RUNS)

# Runs the GUI tests, which draw every screen state into $(BUILD_DIR)/screenshots.
screenshots: build
	@ctest --preset $(PRESET) -L gui
	@echo "Screenshots: $(BUILD_DIR)/screenshots"

sanitize:
	@$(MAKE) test PRESET=sanitize

# Builds the libFuzzer programs of fuzz/ (preset fuzz: clang, ASan, UBSan) and
# runs each for FUZZ_SECONDS on its seed corpus; findings land in build/fuzz/findings.
FUZZ_SECONDS ?= 30
fuzz: deps
	@cmake --preset fuzz $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset fuzz
	@scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The demo voting server in the foreground, with the demo data; it prints its
# codes and the client settings (state in ~/.trelvo-demo-server, port 47443).
.PHONY: demo-server
demo-server: configure
	@cmake --build --preset $(PRESET) --target trelvo-demo-server
	@$(BUILD_DIR)/tools/demo-server/trelvo-demo-server $(DEMO_SERVER_ARGS)

clean:
	@rm -rf build
