# make test: install what is missing, build with AddressSanitizer and
#            UndefinedBehaviorSanitizer, run every suite.
# make demo: install what is missing, build with the install package, install it in a fresh
#            sandbox and run the main job end to end on the installed plug-in.
JOBS ?= $(shell n=$$(nproc); m=$$(( $$(awk '/MemTotal/ {print int($$2/1048576)}' /proc/meminfo) / 3 )); [ $$m -lt 1 ] && m=1; [ $$n -gt $$m ] && n=$$m; echo $$n)
BUILD_TEST ?= build/test
BUILD_REL ?= build/release
# Make's "Entering directory" lines (also those of the makes cmake starts) would bury what the
# job prints.
MAKEFLAGS += --no-print-directory

.PHONY: deps test demo build bench clean

deps:
	@bash scripts/deps.sh

$(BUILD_TEST)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_TEST) -DCMAKE_BUILD_TYPE=Debug -DLUMETA_SANITIZE=ON -DLUMETA_TESTS=ON

test: deps $(BUILD_TEST)/CMakeCache.txt
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The configure step's status lines are left out; its warnings and errors still show.
build: deps
	cmake -S . -B $(BUILD_REL) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETA_TESTS=OFF > /dev/null
	cmake --build $(BUILD_REL) -j $(JOBS)

# The demo builds only what it runs (the host program and the install package, which holds the
# module and the merge programs), keeps the build's lines in a log, and prints what the job did.
demo: deps
	@mkdir -p $(BUILD_REL)
	@echo "demo: building the host program and the install package in $(BUILD_REL) (log: $(BUILD_REL)/demo-build.log)"
	@{ cmake -S . -B $(BUILD_REL) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETA_TESTS=OFF && \
	   cmake --build $(BUILD_REL) -j $(JOBS) --target cadhost setup_package; } > $(BUILD_REL)/demo-build.log 2>&1 || \
	 { tail -n 40 $(BUILD_REL)/demo-build.log; echo "demo: the build failed; its lines are in $(BUILD_REL)/demo-build.log" >&2; exit 1; }
	@bash examples/run_demo.sh $(BUILD_REL)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DLUMETA_TESTS=OFF -DLUMETA_BENCH=ON
	cmake --build build/bench -j $(JOBS)

clean:
	rm -rf build sandbox
