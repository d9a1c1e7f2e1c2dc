#!/usr/bin/env bash
# Sourced by check_install.sh and check_package.sh, which set $work and fail.
# check_ffmpeg_module PREFIX LOADER: FFmpeg's decoder module is installed
# where the program installed in PREFIX/bin finds it. LOADER
# (tests/tools/load_ffmpeg_module), copied beside the installed program,
# opens an AAC song through it by the program's own lookup; and every
# symbol the module takes from the program binds to the installed program
# (the dynamic loader, binding all at once as the program's dlopen does,
# finds none undefined).
check_ffmpeg_module() {
  local prefix=$1 loader=$2 module=lib/belvorin/ffmpeg_decoder.so song opened report
  [ -f "$prefix/$module" ] || fail "$module is not installed under $prefix"
  song=$work/song.m4a  # in the caller's temporary folder
  ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.2 -ac 2 -c:a aac "$song"
  cp "$loader" "$prefix/bin/load_ffmpeg_module"
  opened=$("$prefix/bin/load_ffmpeg_module" "$song" 2>&1) ||
    { echo "$opened"; fail "the installed layout's FFmpeg module does not open $song"; }
  rm "$prefix/bin/load_ffmpeg_module"
  [ "$opened" = "$prefix/$module 44100 Hz 2 channels" ] ||
    fail "the program opens its AAC song as '$opened', not through $prefix/$module at 44100 Hz, 2 channels"
  report=$(LD_TRACE_LOADED_OBJECTS=1 LD_WARN=yes LD_BIND_NOW=yes \
    /lib64/ld-linux-x86-64.so.2 --preload "$prefix/$module" "$prefix/bin/belvorin" 2>&1) ||
    { echo "$report"; fail "the dynamic loader cannot load $module into the installed program"; }
  if grep -q 'undefined symbol' <<<"$report"; then
    grep 'undefined symbol' <<<"$report"
    fail "$module needs symbols the installed program does not give it"
  fi
}
