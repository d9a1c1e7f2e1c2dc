#!/usr/bin/env bash
# Every include of the program points down its layers:
#   songlist/ playback/ settings/   the window's handlers, by subsystem
#   app/                            the window, program start, messages
#   mpris/                          the desktop's player controls (MPRIS2)
#   media/                          the media player component, the gap clock
#   widgets/  audio/                controls; the sound engine
#   util/                           small helpers with no window and no sound
# A folder includes its own headers and those of the folders below it that it
# uses, never one above it or a handler folder beside it; nothing of the
# program includes the tests' support library. audio/ffmpeg/ and
# audio/sdl/ are modules, which the program loads (audio/program_module.h):
# each includes audio/ and util/ as audio/ does, and nothing outside a
# module includes it, so that nothing else is built against FFmpeg or SDL2.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [songlist]="songlist app media widgets audio util"
  [playback]="playback app media widgets audio util"
  [settings]="settings app media widgets audio util"
  [app]="app mpris media widgets audio util"
  [mpris]="mpris util"
  [media]="media audio util"
  [widgets]="widgets util"
  [audio]="audio util"
  [util]="util"
)

# The project's own folders; an include in angle brackets counts when it
# names one of them (<sys/prctl.h> does not).
ours=" ${!allowed[*]} support "

failures=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^/">]+)\/.*/\1/' <<<"$text")
    [ "$target" != "$text" ] || continue  # an include without a folder
    if [[ $text =~ include[[:space:]]*\< && $ours != *" $target "* ]]; then continue; fi
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file:$line: $folder/ must not include $target/: $text"
      failures=$((failures + 1))
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$folder" || true)
done

# Inside audio/, the engine's parts point down too: the engine includes the
# end watches, which include the command clock; no other file of the
# program includes them, and the outputs and decoders below the engine
# never include it.
declare -A includedOnlyBy=(
  [audio/audio_engine.h]="^(audio/audio_engine\.cpp|(app|mpris|media|playback|settings|songlist)/.*)$"
  [audio/end_watches.h]="^audio/(audio_engine|end_watches)\.(h|cpp)$"
  [audio/command_clock.h]="^audio/(audio_engine|end_watches|command_clock)\.(h|cpp)$"
)
for header in "${!includedOnlyBy[@]}"; do
  while IFS=: read -r file line text; do
    if ! [[ $file =~ ${includedOnlyBy[$header]} ]]; then
      echo "$file:$line: only the engine's own layers include $header: $text"
      failures=$((failures + 1))
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$header[\">]" \
             "${!allowed[@]}" 2>/dev/null || true)
done

# A module the program loads is reached through its factory alone.
for module in audio/ffmpeg audio/sdl; do
  while IFS=: read -r file line text; do
    echo "$file:$line: only $module/ includes $module/, a module the program loads: $text"
    failures=$((failures + 1))
  done < <(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$module/" \
    "${!allowed[@]}" | grep -v "^$module/" || true)
done

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) point the wrong way"
  exit 1
fi
echo "every include points down its layers"
