# make run   builds talvikon and starts it in this terminal
# make test  builds everything and runs every test, also under ASan and UBSan
BUILD ?= build
ASAN_BUILD ?= build-asan
PLAIN_BUILD ?= build-no-containers
JOBS ?= $(shell nproc)
PACKAGES = g++ cmake make pkg-config libncurses-dev libmount-dev libblkid-dev \
           libgtest-dev libvterm-dev zip unzip arc clang clang-tidy libclang-rt-14-dev lintian parallel python3 \
           mtools dosfstools fdisk genisoimage sleuthkit
# Content digests and the known-software sources, and the tool that makes
# their test databases.
PACKAGES += libssl-dev zlib1g-dev libsqlite3-dev sqlite3
# Disk images inside containers, and the tools that make their test fixtures.
PACKAGES += libvhdi-dev libvmdk-dev libqcow-dev libewf-dev qemu-utils ewf-tools

.PHONY: all run test test-plain test-sanitize test-no-containers deps fuzz bench install format clean deb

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

# A build without the container libraries: it refuses their containers and
# passes every other test.
test-no-containers: deps
	cmake -S . -B $(PLAIN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIKON_CONTAINERS=OFF >/dev/null
	cmake --build $(PLAIN_BUILD) -j $(JOBS)
	cd $(PLAIN_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Installs the Debian packages that are missing, when run as root.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	  else \
	    echo "Missing Debian packages:$$missing (install them as root)"; \
	  fi; \
	fi

fuzz: deps
	bash fuzz/run.sh

bench: all
	bash bench/run.sh

install: all
	cmake --install $(BUILD)

# The Debian package, in $(BUILD)/talvikon_*.deb, checked by lintian when it
# is installed: an error or a warning fails the target.
deb: all
	cd $(BUILD) && rm -f talvikon_*.deb && cpack -G DEB >/dev/null
	@if command -v lintian >/dev/null; then \
	  lintian --fail-on error,warning $(BUILD)/talvikon_*.deb; \
	else \
	  echo "lintian is not installed: the package is not checked"; \
	fi
	@ls $(CURDIR)/$(BUILD)/talvikon_*.deb

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h' '*.hpp')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PLAIN_BUILD) build-fuzz
