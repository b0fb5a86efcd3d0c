# Thin wrapper around CMake. `make` builds, `make test` installs, builds and runs every suite,
# `make run` installs, builds and starts Penwick, `make package` builds the Debian package.
PRESET ?= release
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all build deps configure test run package bench fuzz clean format

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake --preset $(PRESET)

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Suites and benches keep desktop settings in memory: the accessibility bus stores its switch in the
# user's dconf database, and one suite turning it on must not change what a later one or a bench sees.
test: deps
	@$(MAKE) --no-print-directory build
	GSETTINGS_BACKEND=memory ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

run: deps
	@$(MAKE) --no-print-directory build
	@scripts/install-desktop-entry.sh $(BUILD_DIR)/src/app/penwick
	@scripts/install-input-method.sh $(BUILD_DIR)/packaging/build-tree/penwick.xml
	$(BUILD_DIR)/src/app/penwick

package: deps
	@$(MAKE) --no-print-directory build
	cmake --build $(BUILD_DIR) --target package
	@echo "Install it with: sudo apt install ./$(BUILD_DIR)/$$(sed -n 's/^set(CPACK_DEBIAN_FILE_NAME \"\(.*\)\")$$/\1/p' $(BUILD_DIR)/CPackConfig.cmake)"

bench: deps
	@$(MAKE) --no-print-directory build
	@# Each bench on its own X server and session bus: the window and cross-program ones need them,
	@# and none sees what an earlier one left behind.
	@status=0; for b in $$(find $(BUILD_DIR)/bench -type f -executable -name 'bench_*' | sort); do \
		echo "== $$b"; \
		GSETTINGS_BACKEND=memory xvfb-run -a -s "-screen 0 1920x1080x24 +extension RECORD" \
			scripts/private-session.sh $$b \
			|| { echo "== $$b failed"; status=1; }; \
	done; exit $$status

fuzz: deps
	cmake --preset fuzz && cmake --build build/fuzz -j $(JOBS)

format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')

clean:
	rm -rf build
