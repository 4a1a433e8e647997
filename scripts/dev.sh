#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, and runs the configurator or its tests.
#   scripts/dev.sh demo    build the programs (not the tests) and start the window with
#                          simulated devices
#   scripts/dev.sh test    build and run the whole test suite, then again under
#                          AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/dev.sh build   build only (build/bin)
#   scripts/dev.sh tsan    build and run the test suite under ThreadSanitizer; fails on
#                          any report from project code (Qt's own internals are listed)
#                          and when its canary, a deliberate race, is not reported
#   scripts/dev.sh deps    install the packages only
#   scripts/dev.sh package build the Debian package (build-pkg/*.deb) and check it with lintian
#   scripts/dev.sh fuzz [SECONDS]  build the libFuzzer targets (clang) and run each for
#                          SECONDS (default 60); fails on any finding (fuzz/README.md)
#   scripts/dev.sh schemas write docs/schema/FAMILY.schema.json from the settings tables
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev qt6-svg-dev
          libxkbcommon-dev libsimpleini-dev libicu-dev socat lrzsz xvfb xauth fonts-liberation
          fonts-dejavu-core qt6-translations-l10n ser2net)
# Needed only by `package`: dpkg-shlibdeps (dpkg-dev, file), manual pages, the package check
# (lintian, and man-db to read the pages as man shows them).
PACKAGE_DEPS=(dpkg-dev file help2man lintian man-db)

deps() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure() {  # configure DIR [cmake options...]
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

build() {  # build DIR [cmake options...]
    configure "$@"
    cmake --build "$1" -j "$JOBS"
}

package() {  # the programs built with Debian's hardening flags, packed by CPack, judged by lintian
    local dir=$ROOT/build-pkg
    local -x DEB_BUILD_MAINT_OPTIONS=hardening=+all
    build "$dir" -DCMAKE_BUILD_TYPE=None -DORVEN_TESTS=OFF -DORVEN_BENCH=OFF -DORVEN_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    rm -f "$dir"/*.deb
    (cd "$dir" && cpack -G DEB >/dev/null)
    local deb
    deb=$(echo "$dir"/*.deb)
    lintian --fail-on error "$deb"
    echo "package: $deb (lintian: no errors)"
}

run_tests() {  # run_tests DIR
    (cd "$1" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

case "${1:-}" in
deps) deps ;;
build) deps && build "$ROOT/build" ;;
demo)
    deps
    configure "$ROOT/build"
    cmake --build "$ROOT/build" -j "$JOBS" --target orven-config orven-cli orven-devsim
    shift
    exec "$ROOT/build/bin/orven-config" --demo "$@"
    ;;
test)
    deps
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
    build "$ROOT/build"
    run_tests "$ROOT/build"
    echo "== again under AddressSanitizer and UndefinedBehaviorSanitizer =="
    build "$ROOT/build-asan" -DORVEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_tests "$ROOT/build-asan"
    ;;
package)
    PACKAGES+=("${PACKAGE_DEPS[@]}")
    deps
    package
    ;;
tsan)
    command -v python3 >/dev/null || PACKAGES+=(python3)
    deps
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
    # The benchmarks are not tests: not built here. The suite holds the canary,
    # a deliberate race that must be reported (scripts/tsan_reports.py).
    build "$ROOT/build-tsan" -DORVEN_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug -DORVEN_BENCH=OFF
    logs=$(mktemp -d)
    TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan.supp:log_path=$logs/tsan:halt_on_error=0:report_signal_unsafe=0:exitcode=0" \
        run_tests "$ROOT/build-tsan" || status=$?
    python3 "$ROOT/scripts/tsan_reports.py" "$ROOT/" "$logs" || status=1
    rm -rf "$logs"
    exit "${status:-0}"
    ;;
schemas)
    deps
    configure "$ROOT/build"
    cmake --build "$ROOT/build" -j "$JOBS" --target orven-cli
    "$ROOT/build/bin/orven-cli" schema --all "$ROOT/docs/schema"
    ;;
fuzz)
    PACKAGES+=(clang libfuzzer-14-dev)
    deps
    exec bash "$ROOT/fuzz/run.sh" "${2:-60}"
    ;;
*)
    sed -n '2,15p' "$0"
    exit 2
    ;;
esac
