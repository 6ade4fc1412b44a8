# The two everyday commands are `make run` and `make test`; both install what is
# missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD?= build-bench
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
NAME       ?=
# Let ccache share results between clones of the project in other folders.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

WEB_BUILD  ?= build-web
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps configure build build-app run run-server cluster test test-fast test-asan soak bench fuzz install-desktop clean web

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCLIENT_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O0"

$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCLIENT_TESTS=OFF -DCLIENT_BENCH=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only the app, the server and the browser client: the test programs wait for
# `make test`. The payment page hands back through the tablestakes: link, so
# the scheme is registered for this user first (as install-desktop does).
build-app: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target app gameserver

# The browser client (emscripten) in $(WEB_BUILD)/play, which the game
# server serves at /play/.
web: deps
	@scripts/build-web $(WEB_BUILD) $(JOBS)

run: build-app
	@scripts/build-web $(WEB_BUILD) $(JOBS) || [ $$? -eq 3 ]
	@$(MAKE) --no-print-directory -s install-desktop BUILD=$(BUILD) DESKTOP_DIR="$(DESKTOP_DIR)" >/dev/null 2>&1 \
	  && echo "run: the tablestakes: link scheme is registered for this user ($(DESKTOP_DIR)/tablestakes.desktop)" \
	  || echo "run: could not register the tablestakes: link scheme (make install-desktop says why)"
	@scripts/run-app $(BUILD) --serve-lan $(ARGS)

run-server: build-app
	$(BUILD)/server/gameserver $(ARGS)

# N instances on a throw-away PostgreSQL behind HAProxy on port 8080, until Ctrl+C.
N ?= 3
cluster: build-app
	@scripts/install-deps haproxy
	scripts/cluster $(N) $(ARGS)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

test: test-fast test-asan

# Kill -9 cycles (SOAK_CYCLES, default 1000) of the server during concurrent
# money writes and of the client during preference writes; prints the counts.
SOAK_CYCLES ?= 1000
# Kill -9 cycles of a separate gameserver process under keyed load, each
# followed by the same keys sent again.
SOAK_KEYED_CYCLES ?= 100
soak: build
	@cd $(BUILD) && SOAK_CYCLES=$(SOAK_CYCLES) SOAK_KEYED_CYCLES=$(SOAK_KEYED_CYCLES) ./tests/server_tests --gtest_filter='ServerCrash.*' \
	  > soak-server.log 2>&1 || { cat soak-server.log; exit 1; }
	@grep '^soak:' $(BUILD)/soak-server.log
	@cd $(BUILD) && SOAK_CYCLES=$(SOAK_CYCLES) ./tests/platform_tests --gtest_filter='PreferenceCrash.*' \
	  > soak-client.log 2>&1 || { cat soak-client.log; exit 1; }
	@grep '^soak:' $(BUILD)/soak-client.log

bench: deps $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@scripts/run-bench $(BENCH_BUILD) $(NAME)

# Coverage-guided fuzzing of the parsers of outside input (clang, libFuzzer,
# address and undefined-behaviour sanitizers): each target runs FUZZ_SECONDS
# on its seed corpus in fuzz/corpus/<target>; new inputs go to a scratch folder
# and crashes to $(FUZZ_BUILD)/crashes/.
fuzz:
	@scripts/install-deps clang
	cmake -S fuzz -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Registers the tablestakes: link scheme for this user: a .desktop entry that
# starts the built app with the link (a running app receives it).
DESKTOP_DIR ?= $(HOME)/.local/share/applications
install-desktop: build-app
	@mkdir -p "$(DESKTOP_DIR)"
	@printf '%s\n' '[Desktop Entry]' 'Type=Application' 'Name=Table Stakes' \
	  'Comment=Casino table games' 'Exec="$(abspath $(BUILD))/src/app/app" %u' 'Terminal=false' \
	  'Categories=Game;CardGame;' 'MimeType=x-scheme-handler/tablestakes;' \
	  > "$(DESKTOP_DIR)/tablestakes.desktop"
	@if command -v update-desktop-database >/dev/null; then update-desktop-database "$(DESKTOP_DIR)"; fi
	@if command -v xdg-mime >/dev/null; then xdg-mime default tablestakes.desktop x-scheme-handler/tablestakes; fi
	@echo "installed $(DESKTOP_DIR)/tablestakes.desktop"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
