# Front door for the common tasks; CMake does the building.
# ARCH (a Debian architecture: arm64, s390x, ...) cross-builds for that
# machine with Debian's cross compilers, in its own build directory.
ARCH ?=
ifneq ($(ARCH),)
BUILD_DIR ?= build/linux-$(ARCH)
CROSS_FLAGS = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/linux-cross.cmake -DMATICE_ARCH=$(ARCH)
endif
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
CMAKE_FLAGS ?=
# How many compilers, and how many tests, run at once.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CI treats warnings as errors.
ifeq ($(CI),true)
CMAKE_FLAGS += -DMATICE_WERROR=ON
endif
# The builds below are makes of their own: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory

BUILD = cmake --build $(BUILD_DIR) --parallel $(JOBS)
# ctest, then the tests that skipped, each with its reason.
CTEST = tests/run-ctest.sh

.PHONY: all build configure run check reproducible test test-release test-sanitize test-fuzz test-cross bench lint install uninstall package clean

all: build

# The builds here are the project's own: the static program as it ships,
# the Windows programs where MinGW-w64 is installed, and the package tests.
# (A plain cmake configure gives a program linked to the shared C library,
# and its tests, as a distribution builds it.)
SHIPPED_FLAGS = -DMATICE_STATIC=ON -DMATICE_WINDOWS=ON -DMATICE_PACKAGE_TESTS=ON
# Ninja where it is installed: a build with nothing to do costs it a few
# milliseconds, where make's own recursion costs a second.
# (Asked only when configuring, as the compilers are.)
GENERATOR = $(if $(shell command -v ninja 2>/dev/null),-G Ninja)
CONFIGURE_WORDS = -DCMAKE_BUILD_TYPE=Release $(SHIPPED_FLAGS) $(CROSS_FLAGS) $(GENERATOR) \
  $(CMAKE_FLAGS)
# Configuring again when one of the MinGW-w64 compilers has come or gone
# brings the Windows programs in or leaves them out.
MINGW_FOUND = $(shell command -v x86_64-w64-mingw32-g++ i686-w64-mingw32-g++ 2>/dev/null)
# Configures once, and again when the flags or the compilers found change,
# from a fresh cache (a flag left out is then out, and a generator can
# change: the Windows programs' builds start afresh too); after that the
# build configures itself again whenever a CMake file changes.
configure:
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ] || \
	    [ "$$(cat $(BUILD_DIR)/configured-with 2>/dev/null)" != "$(CONFIGURE_WORDS) $(MINGW_FOUND)" ]; then \
	  rm -rf $(BUILD_DIR)/CMakeCache.txt $(BUILD_DIR)/CMakeFiles $(BUILD_DIR)/windows-* \
	    $(BUILD_DIR)/matice_windows_*-prefix; \
	  echo "cmake -S . -B $(BUILD_DIR) $(CONFIGURE_WORDS)"; \
	  cmake -S . -B $(BUILD_DIR) $(CONFIGURE_WORDS) && \
	  echo "$(CONFIGURE_WORDS) $(MINGW_FOUND)" >$(BUILD_DIR)/configured-with; \
	fi

build: configure
	$(BUILD)

# Builds only the program, not the tests, benchmarks or Windows programs.
run: configure
	$(BUILD) --target matice
	./$(BUILD_DIR)/matice

# The quick tests: the unit tests, the Linux black-box tests, the documents'
# examples and the hardening of the Linux program, on what was rebuilt as
# far as it changed. The Windows platform layer is compiled where MinGW-w64
# is installed; the Windows programs are neither built nor run.
HOST_TEST_TARGETS = matice out_of_memory_at_start matice_unit_tests matice_memory_tests \
  matice_platform_tests matice_blackbox_tests matice_windows_layer matice_installed
check: configure
	$(BUILD) --target $(HOST_TEST_TARGETS)
	$(CTEST) $(BUILD_DIR) --parallel $(JOBS) --label-regex '^quick$$'

# Every test, in three stages: the release build (with the Windows programs
# under Wine), the unit and black-box tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short fuzz run of the dialogue. Every
# stage runs and reports, whatever the one before it gave; the result is
# a failure when any stage failed.
TEST_STAGES = test-release test-sanitize test-fuzz
test:
	@failed=""; \
	for stage in $(TEST_STAGES); do \
	  echo "== make $$stage"; \
	  $(MAKE) $$stage || failed="$$failed $$stage"; \
	done; \
	for stage in $(TEST_STAGES); do \
	  case " $$failed " in *" $$stage "*) echo "== make $$stage: FAILED";; \
	  *) echo "== make $$stage: passed";; esac; \
	done; \
	[ -z "$$failed" ]

# (The tests that build read JOBS too.)
test-release: build
	JOBS=$(JOBS) $(CTEST) $(BUILD_DIR) --parallel $(JOBS)

test-sanitize:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMATICE_SANITIZE=ON -DMATICE_WINDOWS=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) --parallel $(JOBS)
	$(CTEST) $(SANITIZE_DIR) --parallel $(JOBS)

test-fuzz:
	@if ! command -v clang++ >/dev/null; then \
	  echo "SKIPPED: the fuzz run of the dialogue needs clang (packages clang, libclang-rt-14-dev)"; exit 0; fi; \
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMATICE_FUZZ=ON $(CMAKE_FLAGS) && \
	cmake --build $(FUZZ_DIR) --parallel $(JOBS) && \
	$(CTEST) $(FUZZ_DIR)

# The Linux program for other architectures (ARCHS, Debian's names), built
# with Debian's cross compilers and run under qemu-user: the release check,
# the .deb through lintian and the black-box tests against each, the unit
# tests too on UNIT_ARCHS; the README's cross build for arm64, and a
# Debian cross build (dpkg-buildpackage --host-arch arm64), each with its
# tests run under qemu-user, and the tests of a cross build with no emulator
# skipped with their reason (tests/cross/check-cross-build.sh); then one set
# of dialogues through every program built, the Windows ones under Wine
# included, compared with this machine's program.
ARCHS ?= amd64 arm64 armel armhf i386 mips64el mipsel ppc64el riscv64 s390x
UNIT_ARCHS ?= armhf s390x
DIALOGUES ?= 300
test-cross: configure
	$(BUILD) --target matice matice_blackbox_tests
	@status=0; \
	JOBS=$(JOBS) UNIT_ARCHS="$(UNIT_ARCHS)" tests/cross/run-tests.sh $(BUILD_DIR) $(ARCHS) || status=1; \
	echo "== the README's cross build for arm64, and Debian's, their tests run"; \
	JOBS=$(JOBS) tests/cross/check-cross-build.sh $(BUILD_DIR)/cross-build-arm64 || status=1; \
	echo "== dialogues compared"; \
	tests/cross/compare-dialogues.sh $(BUILD_DIR) $(DIALOGUES) $(JOBS) $(FUZZ_DIR) $(ARCHS) || status=1; \
	exit $$status

# The files the build lists (installed-files.txt in the build folder: the
# program, its manual page and its licence) under /usr/local or PREFIX;
# DESTDIR stages the whole tree under another root. Both are taken
# literally. Builds only what it installs. packaging/install.cmake and
# uninstall.cmake say what they do; INSTALL_NOTE notes where the last
# install was, for make uninstall with no PREFIX (or DESTDIR) of its own,
# and, while an install runs, the folders it makes for its record.
PREFIX ?=
FORCE ?=
INSTALL_NOTE ?= $(BUILD_DIR)/last-install.txt
# Make would put them in every command's environment, expanding them first.
unexport PREFIX DESTDIR FORCE
# A line end in either would split a recipe's command before any script
# could refuse it: refused here, before any recipe runs, -i or not.
define line_end


endef
ifneq ($(filter install uninstall,$(MAKECMDGOALS)),)
ifneq ($(findstring $(line_end),$(value PREFIX)),)
$(error make $(filter install uninstall,$(MAKECMDGOALS)): PREFIX holds a line end, which no install takes literally; nothing was installed or removed)
endif
ifneq ($(findstring $(line_end),$(value DESTDIR)),)
$(error make $(filter install uninstall,$(MAKECMDGOALS)): DESTDIR holds a line end, which no install takes literally; nothing was installed or removed)
endif
endif
# A variable's value as one shell word: `literal` takes it as it was given,
# expanding nothing in it; `quoted`, the text given.
literal = '$(subst ','\'',$(value $(1)))'
quoted = '$(subst ','\'',$(1))'
# Given to the scripts in their environment: cmake -D would take trailing
# blanks off a value.
WHERE = MATICE_BUILD=$(call quoted,$(BUILD_DIR)) MATICE_NOTE=$(call quoted,$(INSTALL_NOTE)) \
  MATICE_PREFIX=$(call literal,PREFIX) MATICE_DESTDIR=$(call literal,DESTDIR) \
  MATICE_FORCE=$(call literal,FORCE)
install: configure
	$(BUILD) --target matice_installed
	$(WHERE) cmake -P packaging/install.cmake

uninstall:
	$(WHERE) cmake -P packaging/uninstall.cmake

# A .deb of the Linux program and a .zip of each Windows program, gathered in
# $(BUILD_DIR)/dist with their SHA256SUMS. Builds only what they hold.
package: configure
	$(BUILD) --target matice_shipped
	@# The Linux program is linked statically and needs no other package:
	@# cpack's note that the .deb names no dependencies is left out.
	cd $(BUILD_DIR) && cpack >cpack.log 2>&1; status=$$?; \
	  grep -v 'CPACK_DEBIAN_PACKAGE_DEPENDS not set' cpack.log; exit $$status
	rm -rf $(BUILD_DIR)/dist && mkdir -p $(BUILD_DIR)/dist
	cp $(BUILD_DIR)/matice_*.deb $(BUILD_DIR)/dist/
	@# Each zip, or why it was left out.
	@for arch in x86_64 i686; do \
	  compiler=$$arch-w64-mingw32-g++; \
	  if [ -n "$(ARCH)" ]; then \
	    echo "left out: the $$arch Windows zip (a build for $(ARCH) makes the .deb alone)"; \
	  elif ! command -v $$compiler >/dev/null; then \
	    echo "left out: the $$arch Windows zip (no $$compiler: install g++-mingw-w64-$$(echo $$arch | tr _ -) and run make package again)"; \
	  else \
	    (cd $(BUILD_DIR)/windows-$$arch && cpack) && cp $(BUILD_DIR)/windows-$$arch/matice-*.zip $(BUILD_DIR)/dist/ || exit 1; \
	  fi; done
	cd $(BUILD_DIR)/dist && sha256sum matice* > SHA256SUMS && cat SHA256SUMS

# Two builds of the last commit, from git archive tarballs at different paths
# and at different times, must give the same programs and packages, byte for
# byte;
# PACKAGE_ARCHS names other architectures whose packages are compared too.
PACKAGE_ARCHS ?=
reproducible:
	tests/release/check-reproducible.sh $(PACKAGE_ARCHS)

# clang-tidy (on this system's sources; the Windows layer is checked by its
# cross build, which treats warnings as errors), cppcheck, the format and the
# manual page. Needs only a configured tree (for compile_commands.json).
# clang does not know one of GCC's link-time optimisation flags. clang-tidy
# counts the warnings it was told not to show; only those it shows are kept.
LINT_SOURCES = $(filter-out %-win32.cc,$(wildcard src/*/*.cc))
lint: configure
	@clang-tidy -p $(BUILD_DIR) --quiet --extra-arg=-Wno-ignored-optimization-argument \
	  $(LINT_SOURCES) >$(BUILD_DIR)/clang-tidy.log 2>&1; status=$$?; \
	  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$$' $(BUILD_DIR)/clang-tidy.log; \
	  [ $$status -eq 0 ] && echo "clang-tidy: clean"; exit $$status
	cppcheck --enable=warning,performance,portability,style --std=c++20 --error-exitcode=1 \
	  --inline-suppr --quiet -I src src
	clang-format --dry-run -Werror $$(git ls-files '*.cc' '*.h' '*.c')
	mandoc -T lint -W warning doc/matice.1

# Whole-process timings against the reference, their instruction counts,
# then the print path alone.
bench: configure
	$(BUILD) --target matice_benchmarks
	./$(BUILD_DIR)/bench/matice_bench ./$(BUILD_DIR)/matice ./$(BUILD_DIR)/bench/matice_reference 500
	bench/instruction-ratios.sh ./$(BUILD_DIR)/matice ./$(BUILD_DIR)/bench/matice_reference
	@if [ -x ./$(BUILD_DIR)/bench/print_benchmark ]; then \
	  echo "The print path: Debian's Google Benchmark library is a debug build and says so below;"; \
	  echo "that slows its own timing loop, not the code it times, which is built optimised."; \
	  echo "Read these figures against each other, not as absolute costs."; \
	  ./$(BUILD_DIR)/bench/print_benchmark; \
	else echo "print_benchmark not built: Google Benchmark (libbenchmark-dev) is missing"; fi

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
