# Two commands for a fresh Debian 12 machine: `make run` and `make test`.
# Both install whatever Debian packages are missing, configure and build.

SHELL := /bin/bash

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
DEB_DIR   ?= build-deb
# How long make test lets the fuzz target run; make fuzz FUZZ_SECONDS=600 for more.
FUZZ_SECONDS ?= 60
VIDEO_FUZZ_SECONDS ?= 30
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
WERROR    := $(if $(CI),ON,OFF)

PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev \
            qt6-base-dev qt6-image-formats-plugins libgl-dev fonts-dejavu-core \
            imagemagick xvfb xauth openbox x11-utils xdotool libheif-dev libstb-dev \
            clang-14 libclang-rt-14-dev acme cc65 64tass \
            libcli11-dev help2man desktop-file-utils libgif-dev \
            libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg cc1541 appstream \
            libpng-dev libjpeg-dev
# What `make deb` needs beyond them: the package's tools and its checker.
DEB_PACKAGES := dpkg-dev file fakeroot lintian

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# The character ROM for both builds: `make run GLYPHMILL_CHARGEN=/path/to/rom`
# or `GLYPHMILL_CHARGEN=/path/to/rom make test`. A relative path is taken from
# the checkout. Without it the builds keep the ROM they found before.
ROM_OPTION := $(if $(GLYPHMILL_CHARGEN),-DGLYPHMILL_CHARGEN="$$(realpath -m -- '$(GLYPHMILL_CHARGEN)')")

.PHONY: run test deps deb-deps build build-asan build-fuzz fuzz install deb clean format

# The window first: the tests and benchmarks are built by make test.
run: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLYPHMILL_WERROR=$(WERROR) \
	  $(ROM_OPTION)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target glyphmill glyphmill-cli
	$(BUILD_DIR)/src/app/glyphmill

test: build build-asan build-fuzz
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_DIR) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz

# libFuzzer over every reader of outside bytes, under ASan and UBSan, from the
# seeds the project makes (tests/fuzz/seeds, tests/data), then over the video
# reader from tiny clips of each container (tests/fuzz/video-seeds); a finding
# stops it and leaves the input as $(FUZZ_DIR)/crash-* or video-crash-*.
fuzz: build-fuzz
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/video-corpus
	$(FUZZ_DIR)/tests/fuzz/fuzz_load -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2560 \
	  -timeout=10 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/ \
	  $(FUZZ_DIR)/corpus tests/fuzz/seeds tests/data tests/data/bad 2>&1 | \
	  grep -vE '^#[0-9]+ +(NEW|REDUCE|pulse)' ; exit $${PIPESTATUS[0]}
	$(FUZZ_DIR)/tests/fuzz/fuzz_video -max_total_time=$(VIDEO_FUZZ_SECONDS) -rss_limit_mb=2560 \
	  -timeout=10 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/video- \
	  $(FUZZ_DIR)/video-corpus tests/fuzz/video-seeds 2>&1 | \
	  grep -vE '^#[0-9]+ +(NEW|REDUCE|pulse)' ; exit $${PIPESTATUS[0]}

# Installs the Debian packages of $(1) that are missing.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ] && [ "$$(id -u)" != 0 ] && ! command -v sudo >/dev/null; then \
	  echo "Missing Debian packages:$$missing"; \
	  echo "Installing them needs root, and sudo is not here: run 'su -c \"make deps\"'"; \
	  echo "(or 'make deps' as root), then 'make $(or $(MAKECMDGOALS),run)' again as yourself."; \
	  exit 1; \
	fi; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

deb-deps: deps
	$(call install_missing,$(DEB_PACKAGES))

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLYPHMILL_WERROR=$(WERROR) \
	  $(ROM_OPTION)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLYPHMILL_SANITIZE=ON \
	  -DGLYPHMILL_BENCH=OFF -DGLYPHMILL_WERROR=$(WERROR) $(ROM_OPTION)
	cmake --build $(ASAN_DIR) -j $(JOBS)

build-fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DGLYPHMILL_FUZZ=ON $(ROM_OPTION)
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Both programs, the desktop entry, the icons and the manual page under
# PREFIX (DESTDIR is honoured for packaging). A prefix the user cannot write
# to is installed into with sudo.
PREFIX ?= /usr/local
install: build
	@target="$(DESTDIR)$(PREFIX)"; while [ ! -e "$$target" ]; do target=$$(dirname "$$target"); done; \
	if [ -w "$$target" ]; then sudo=""; else sudo="$(SUDO)"; fi; \
	echo "cmake --install $(BUILD_DIR) --prefix $(PREFIX)"; \
	$$sudo env DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package, build/glyphmill_VERSION_ARCH.deb: a build that reads
# the character ROM at start rather than carrying it, packed by CPack, its
# AppStream metadata validated and the package checked by lintian.
deb: deb-deps
	cmake -S . -B $(DEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLYPHMILL_DEB=ON \
	  -DGLYPHMILL_TESTS=OFF -DGLYPHMILL_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) -fstack-protector-strong -Wformat -Werror=format-security" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now" \
	  -DGLYPHMILL_WERROR=$(WERROR) $(ROM_OPTION)
	cmake --build $(DEB_DIR) -j $(JOBS)
	rm -f $(DEB_DIR)/glyphmill_*.deb
	cd $(DEB_DIR) && cpack
	appstreamcli validate --no-net packaging/io.github.glyphmill.glyphmill.metainfo.xml
	mkdir -p $(BUILD_DIR) && rm -f $(BUILD_DIR)/glyphmill_*.deb && cp $(DEB_DIR)/glyphmill_*.deb $(BUILD_DIR)/
	lintian --fail-on error $(BUILD_DIR)/glyphmill_*.deb

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(DEB_DIR)
