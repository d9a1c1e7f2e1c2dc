#!/usr/bin/env bash
# Sourced by check_install.sh and check_package.sh, which set $work and fail.
# check_modules PREFIX LOADER: the program's modules (FFmpeg's decoder,
# SDL2's output) are installed where the program installed in PREFIX/bin
# finds them. LOADER (tests/tools/load_modules), copied beside the
# installed program, opens an AAC song through FFmpeg's module and loads
# SDL2's by the program's own lookup; and every symbol the modules take
# from the program binds to the installed program (the dynamic loader,
# binding all at once as the program's dlopen does, finds none undefined).
check_modules() {
  local prefix=$1 loader=$2 ffmpeg=lib/belvorin/ffmpeg_decoder.so sdl=lib/belvorin/sdl_output.so song loaded report
  for module in $ffmpeg $sdl; do
    [ -f "$prefix/$module" ] || fail "$module is not installed under $prefix"
  done
  song=$work/song.m4a  # in the caller's temporary folder
  ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.2 -ac 2 -c:a aac "$song"
  cp "$loader" "$prefix/bin/load_modules"
  loaded=$("$prefix/bin/load_modules" "$song" 2>&1) ||
    { echo "$loaded"; fail "the installed layout's modules do not load"; }
  rm "$prefix/bin/load_modules"
  [ "$loaded" = "$prefix/$ffmpeg 44100 Hz 2 channels"$'\n'"$prefix/$sdl" ] ||
    fail "the program finds its modules as '$loaded', not as $prefix/$ffmpeg (an AAC song at 44100 Hz, 2 channels) and $prefix/$sdl"
  report=$(LD_TRACE_LOADED_OBJECTS=1 LD_WARN=yes LD_BIND_NOW=yes \
    /lib64/ld-linux-x86-64.so.2 --preload "$prefix/$ffmpeg $prefix/$sdl" "$prefix/bin/belvorin" 2>&1) ||
    { echo "$report"; fail "the dynamic loader cannot load the modules into the installed program"; }
  if grep -q 'undefined symbol' <<<"$report"; then
    grep 'undefined symbol' <<<"$report"
    fail "the modules need symbols the installed program does not give them"
  fi
}
