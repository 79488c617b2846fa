# The two commands of the README: `make demo` and `make check`. Both run the
# set-up script first, so a fresh Debian 12 machine needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc)
# WERROR=ON turns every warning into an error (the CI build does).
WERROR ?= OFF
export QUILLBOX_WERROR := $(WERROR)

.PHONY: all setup configure build demo lint check bench clean distclean windows windows-deps release release-check release-sign

all: build

setup:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBOX_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash tools/demo.sh $(BUILD)

# The style first: a finding of clang-format, shellcheck or pyflakes fails
# the check before anything is built.
lint: setup
	@bash tools/lint.sh

check: lint build windows
	@bash tools/check.sh $(BUILD)

bench: build
	@bash tools/bench.sh $(BUILD)

# Everything built, except the Windows libraries built once from source
# ($(BUILD)/windows-deps), which take long to make again; distclean removes
# them too.
clean:
	@if [ -d $(BUILD) ]; then find $(BUILD) -mindepth 1 -maxdepth 1 ! -name windows-deps -exec rm -rf {} +; fi

distclean:
	rm -rf $(BUILD)

# The Windows programs, cross-compiled with MinGW-w64: build/windows/x86_64
# and build/windows/i686. The set-up adds the cross tools and Wine, builds
# libcurl and PCRE from Debian's source packages into $(BUILD)/windows-deps
# (once), and fetches the pinned WebView2 SDK there from NuGet.
WINDOWS_DEPS = $(abspath $(BUILD))/windows-deps
windows-deps: setup
	@QUILLBOX_WINDOWS_DEPS=$(WINDOWS_DEPS) JOBS=$(JOBS) bash tools/windows_setup.sh

windows: windows-deps
	@for arch in x86_64 i686; do \
	  cmake -S . -B $(BUILD)/windows/$$arch -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$$arch.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DQUILLBOX_WERROR=$(WERROR) \
	    -DQUILLBOX_WINDOWS_DEPS=$(WINDOWS_DEPS)/$$arch-w64-mingw32 \
	    -DQUILLBOX_WEBVIEW2_SDK=$(WINDOWS_DEPS)/webview2 >/dev/null && \
	  cmake --build $(BUILD)/windows/$$arch -j $(JOBS) || exit 1; \
	done

# The programs as the maker ships them, from the commit checked out, into
# $(BUILD)/release, signed when signing is configured; and the proof that two
# builds give the same programs; and the signing of an unsigned release. The
# settings come from the environment (docs/release.md); none is part of demo
# or check.
release: build windows-deps
	@JOBS=$(JOBS) bash tools/release.sh release $(BUILD)

release-check: build windows-deps
	@JOBS=$(JOBS) bash tools/release.sh check $(BUILD)

release-sign: build
	@bash tools/release.sh sign $(BUILD)

# Longer fuzz runs (FUZZ_SECONDS each) in the sanitizer build.
FUZZ_SECONDS ?= 300
.PHONY: fuzz
fuzz: setup
	@QUILLBOX_FUZZ_SECONDS=$(FUZZ_SECONDS) bash tools/sanitize.sh $(BUILD)/sanitize -R '^fuzz_'
