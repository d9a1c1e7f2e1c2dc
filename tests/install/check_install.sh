#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the program
# lands as a program of the desktop: exactly the files of
# installed_files.txt, the program's modules where the installed program
# finds them (check_modules.sh), each icon size drawn at its size, a desktop entry
# that names the installed program and the icon, and metainfo for the
# project's version; the desktop entry passes desktop-file-validate and the
# metainfo appstreamcli's validation (offline), with neither an error nor a
# warning.
# Usage: check_install.sh BUILD_FOLDER VERSION MODULE_LOADER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
version=$2
loader=$3
id=io.github.belvorin.Belvorin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install into $prefix failed"; }

(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
diff -u "$here/installed_files.txt" "$work/installed" ||
  fail "the installed files differ from installed_files.txt (- expected, + installed)"
[ -x "$prefix/bin/belvorin" ] || fail "bin/belvorin is not executable"
source "$here/check_modules.sh"
check_modules "$prefix" "$loader"

for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  drawn=$(identify -format '%wx%h' "$png") || fail "$png is not an image"
  [ "$drawn" = "${size}x${size}" ] || fail "$png is $drawn, not ${size}x${size}"
done

desktop=$prefix/share/applications/$id.desktop
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Exec)" = belvorin ] || fail "the desktop entry starts '$(key Exec)', not the installed belvorin"
[ "$(key Icon)" = "$id" ] || fail "the desktop entry's icon is '$(key Icon)', not $id"
if ! report=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$report" ]; then
  echo "$report"
  fail "desktop-file-validate finds fault with $desktop"
fi

metainfo=$prefix/share/metainfo/$id.metainfo.xml
newest=$(grep -oE '<release version="[^"]+"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the metainfo's newest release is '$newest', not the project's version $version"
# validate-tree checks the metainfo together with the desktop entry and
# icon it points to. Pedantic remarks (an upper-case letter in the id, as
# the reverse-DNS convention has it) are not faults; errors and warnings
# are.
for check in "validate $metainfo" "validate-tree $prefix"; do
  # shellcheck disable=SC2086
  report=$(appstreamcli $check --no-net --explain 2>&1) || { echo "$report"; fail "appstreamcli $check failed"; }
  if grep -qE '^ *[EW]: ' <<<"$report"; then echo "$report"; fail "appstreamcli $check reports errors or warnings"; fi
done
echo "PASS: $(wc -l <"$work/installed") files in their places under the prefix; modules found by the program; desktop entry and metainfo valid"
