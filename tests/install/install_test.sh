#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs the price-list application of
# examples/app against the installed package, once through CMake and once through pkg-config.
#   install_test.sh BUILD_DIR SOURCE_DIR CXX [EXTRA_CXX_FLAGS]
set -euo pipefail
BUILD="$1" SOURCE="$2" CXX="$3" FLAGS="${4:-}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
PREFIX="$WORK/prefix"

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
[ -x "$PREFIX/bin/klreport" ] || fail "klreport is not installed"
"$PREFIX/bin/klreport" --version | grep -q '^klreport (Quillon) [0-9]' || fail "klreport --version"
# The designer goes to the same place when the build has it.
if [ -x "$BUILD/tools/designer/quillon-designer" ]; then
    [ -x "$PREFIX/bin/quillon-designer" ] || fail "quillon-designer is not installed"
fi
# Headers of the run's internals stay private.
[ -e "$PREFIX/include/quillon/KLReportGenerator.h" ] || fail "the public headers are not installed"
[ ! -e "$PREFIX/include/quillon/KLCliRun.h" ] || fail "a header of klreport was installed"

sqlite3 "$WORK/shop.sqlite" < "$SOURCE/examples/shop.sql"
check_output() {
    local Out
    Out="$("$1" "$WORK/shop.sqlite" | tr -d "\r")" || fail "$1 failed"
    # Every product of the sample database, each on its own line with its price.
    [ "$(printf '%s\n' "$Out" | grep -c ': [0-9]*\.[0-9][0-9]$')" -eq "$(sqlite3 "$WORK/shop.sqlite" 'SELECT count(*) FROM products')" ] \
        || fail "unexpected output of $1: $Out"
}

# CMake: find_package(Quillon) and Quillon::Runtime.
CXX="$CXX" cmake -S "$SOURCE/examples/app" -B "$WORK/app" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCMAKE_CXX_FLAGS="$FLAGS" >/dev/null || fail "the application does not configure"
cmake --build "$WORK/app" >/dev/null || fail "the application does not build with CMake"
check_output "$WORK/app/price-list"

# pkg-config.
export PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig"
# shellcheck disable=SC2046
"$CXX" $FLAGS "$SOURCE/examples/app/main.cpp" -o "$WORK/price-list-pc" $(pkg-config --cflags --libs quillon) \
    || fail "the application does not build with pkg-config"
check_output "$WORK/price-list-pc"
echo "install test: the installed package builds and runs the application"
