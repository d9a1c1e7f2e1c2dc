#!/usr/bin/env bash
# Builds the Debian package of the build with cpack, in a temporary folder,
# and checks its control fields, that its dependencies name the runtime
# libraries the program and its modules link (found by
# dpkg-shlibdeps), that it holds exactly the files of installed_files.txt
# under /usr, and that the program finds its modules there (check_modules.sh).
# Usage: check_package.sh BUILD_FOLDER VERSION MODULE_LOADER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
version=$2
loader=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$work/out/belvorin_${version}_amd64.deb
[ -f "$deb" ] || { ls "$work/out"; fail "no package belvorin_${version}_amd64.deb"; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = belvorin ] || fail "the package is named '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "the package's version is '$(field Version)', not $version"
[ "$(field Section)" = sound ] || fail "the package's section is '$(field Section)', not sound"
[ -n "$(field Maintainer)" ] || fail "the package names no maintainer"
[ -n "$(field Description)" ] || fail "the package has no description"
depends=$(field Depends)
# FFmpeg's libraries and SDL2 are the modules', which the package carries.
for library in libqt6core6 libqt6gui6 libqt6widgets6 libsndfile1 libsoxr0 libsdl2-2.0-0 libpulse0 \
  libavformat59 libavcodec59 libswresample4 libavutil57; do
  [[ ", $depends" == *", $library "* ]] || fail "the package does not depend on $library: Depends: $depends"
done

dpkg-deb --extract "$deb" "$work/root"
(cd "$work/root/usr" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/packaged"
diff -u "$here/installed_files.txt" "$work/packaged" ||
  fail "the package's files under /usr differ from installed_files.txt (- expected, + packaged)"
[ "$(find "$work/root" -mindepth 1 -maxdepth 1)" = "$work/root/usr" ] || fail "the package holds files outside /usr"
source "$here/check_modules.sh"
check_modules "$work/root/usr" "$loader"
echo "PASS: belvorin_${version}_amd64.deb, Depends: $depends"
