# make run   builds talvikon and starts it in this terminal
# make test  builds everything and runs every test, also under ASan and UBSan
# make ci    everything CI runs (.ci/run installs the packages, then runs it)
BUILD ?= build
ASAN_BUILD ?= build-asan
PLAIN_BUILD ?= build-no-containers
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# The groups of tools/packages.txt that `make deps` installs.
DEPS_GROUPS = build containers tests ci

.PHONY: all run test test-plain test-sanitize test-dst test-no-containers deps deps-bench \
        deps-develop fuzz bench install format clean deb check-package check-layout \
        readme-packages ci

all: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: all
	./$(BUILD)/talvikon

test: test-plain test-sanitize

test-plain: all
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTALVIKON_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --no-tests=error -j $(JOBS)

# The plain build's tests once more in a zone far from UTC whose summer time
# adds half an hour (Lord Howe Island's rule, written out so that no zone
# database is needed).
test-dst: all
	cd $(BUILD) && TZ='<+1030>-10:30<+11>-11,M10.1.0,M4.1.0' \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)

# A build without the container libraries: it refuses their containers and
# passes every other test.
test-no-containers: deps
	cmake -S . -B $(PLAIN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIKON_CONTAINERS=OFF >/dev/null
	cmake --build $(PLAIN_BUILD) -j $(JOBS)
	cd $(PLAIN_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Installs the missing packages of tools/packages.txt when run as root, and
# names them otherwise.
deps:
	@bash tools/packages.sh install $(DEPS_GROUPS)

deps-bench deps-develop: deps-%:
	@bash tools/packages.sh install $*

fuzz: deps
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh

bench: all deps-bench
	bash bench/run.sh

install: all
	cmake --install $(BUILD)

# The Debian package, in $(BUILD)/talvikon_*.deb, checked by lintian: an
# error or a warning fails the target.
deb: all
	cd $(BUILD) && rm -f talvikon_*.deb && cpack -G DEB >/dev/null
	@if command -v lintian >/dev/null; then \
	  lintian --fail-on error,warning $(BUILD)/talvikon_*.deb; \
	else \
	  . tests/common/skip.sh && warn_or_fail "lintian is not installed: the package is not checked"; \
	fi
	@ls $(CURDIR)/$(BUILD)/talvikon_*.deb

# The package of `make deb` installed with its dependencies and its program
# run, then removed (as root; this replaces an installed talvikon).
check-package: deb
	bash tools/check-package.sh $(BUILD)

# Checks of the tree itself, one script each in tools/checks/.
check-layout:
	@for check in tools/checks/*.sh; do \
	  echo "== $$check"; bash "$$check" || exit 1; \
	done

# Writes the README's package list from tools/packages.txt.
readme-packages:
	bash tools/checks/readme-packages.sh --write

# What CI runs, in its order.
ci:
	$(MAKE) check-layout
	$(MAKE) test
	$(MAKE) test-dst
	$(MAKE) test-no-containers
	$(MAKE) fuzz
	$(MAKE) check-package

format: deps-develop
	clang-format -i $$(git ls-files '*.cpp' '*.h' '*.hpp')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PLAIN_BUILD) build-fuzz
