#!/usr/bin/env bash
# Compiles through ccache (the command line is "ccache COMPILER ARGS..."),
# then, when it wrote a precompiled header FILE.gch, writes the checksum of
# FILE.gch to FILE.gch.sum. With CCACHE_PCH_EXTSUM set, ccache hashes that
# small file instead of reading the whole precompiled header (about 200 MB)
# for every file that includes it.
"$@" || exit
out=
while [ $# -gt 0 ]; do
  [ "$1" = -o ] && { out=$2; break; }
  shift
done
case $out in
  *.gch) sha256sum <"$out" >"$out.sum" ;;
esac
