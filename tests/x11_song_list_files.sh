#!/usr/bin/env bash
# Opens and saves a song-list file through the real program's File menu and
# Qt's own file dialogs, then checks that File > Exit keeps the browser's
# folder and the interval in belvorin.ini, that the next start reads them
# back without an error report, and that closing the window by its close
# box leaves the file alone.
# Usage: x11_song_list_files.sh PROGRAM ARTIFACT_FOLDER
set -euo pipefail
helpers=$(cd "$(dirname "$0")" && pwd)/x11/belvorin_window.sh
program=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The start folder: the settings, a song list and, in a subfolder, the songs.
# One song's name has accents and spaces; the list names three of the four.
mkdir "$work/songs"
for name in "one" "two" "three" "Étude à deux voix"; do
  sox -n -r 44100 -c 2 -b 16 "$work/songs/$name.wav" synth 0.5 sine 440
done
printf '%s\r\n' "$work/songs/one.wav" "$work/songs/Étude à deux voix.wav" "$work/songs/three.wav" >"$work/exam.slt"

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
source "$X11_HELPERS"
program=$1
artifacts=$2
cd "$3"
export SDL_AUDIODRIVER=dummy
menu=21  # the menu bar above the client area
shot() { import -window root "$artifacts/song_list_files_$1.png"; }
caption() { xdotool getwindowname "$window"; }
# Waits up to 5 s for the caption to become $1.
wait_for_caption() {
  for _ in $(seq 100); do
    [ "$(caption)" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
# Waits up to 5 s for the program to end after $1, and fails unless it did
# so with status 0.
wait_for_end() {
  for _ in $(seq 100); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 $pid 2>/dev/null; then shot end; echo "FAIL: $1 did not close the window"; exit 1; fi
  wait $pid || { echo "FAIL: the program ended with status $? after $1"; exit 1; }
}
# Types $1 over the interval in SpinInterval. Keys are taken one by one,
# where a click on the spin box's arrow held a moment too long by a busy
# machine would step it twice.
type_interval() {
  xdotool mousemove --window "$window" 645 $((328 + menu)) click 1   # SpinInterval's text
  sleep 0.2
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$1"
  sleep 0.3
}
# Opens the File menu by its mnemonic and chooses the item with key $1.
file_menu() {
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+f
  sleep 0.3
  xdotool key "$1"
}
# In the file dialog captioned $1, replaces the file name field's text by
# $2 and presses Return. The field has the focus, its text selected. When
# the field's completer has its list open, the first Return only closes
# that list, so Return is pressed again while the dialog stays.
answer_dialog() {
  wait_for_window "^$1\$"
  local dialog=$found
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$2"
  sleep 0.2
  shot "$3"
  for _ in 1 2 3; do
    xdotool key Return
    for _ in $(seq 40); do
      xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
      sleep 0.05
    done
    echo "note: the $1 dialog stayed after Return"
  done
  shot "$3_stuck"
  echo "FAIL: the $1 dialog did not take '$2' (screenshot $artifacts/song_list_files_$3_stuck.png)"
  exit 1
}
# The song count label, cut from the window, and how many pixels two such
# pictures differ in. Pictures of the same number are equal, pixel for
# pixel: the program and the fonts are the same.
count_label() { import -window "$window" -crop 25x20+368+$((8 + menu)) +repage "$artifacts/song_list_files_count_$1.png"; }
differing_pixels() {
  local count
  count=$(compare -metric AE "$artifacts/song_list_files_count_$1.png" "$artifacts/song_list_files_count_$2.png" null: 2>&1) || true
  [[ $count =~ ^[0-9]+$ ]] || { echo "FAIL: cannot compare the song count pictures: $count" >&2; exit 1; }
  echo "$count"
}

echo "first start in $PWD"
write_settings "$PWD" 2000
start_belvorin "$program" "$artifacts/song_list_files_first_start.log"
sleep 0.5  # let it paint before the pictures are taken
count_label empty

# File > Open SongList: the caption becomes the file's path, the count 3.
file_menu o
answer_dialog Open "$PWD/exam.slt" open_dialog
wait_for_caption "$PWD/exam.slt" || { echo "FAIL: after Open the caption is '$(caption)', not '$PWD/exam.slt'"; exit 1; }
sleep 0.3
shot opened
count_label opened
changed=$(differing_pixels empty opened)
[ "$changed" -gt 0 ] || { echo "FAIL: the song count label still shows 0 after Open"; exit 1; }

# File > Save SongList under a name without an extension: "copy.slt" is
# written in the folder of the list, byte for byte the list opened.
file_menu s
answer_dialog "Save As" copy save_dialog
wait_for_caption "$PWD/copy.slt" || { echo "FAIL: after Save the caption is '$(caption)', not '$PWD/copy.slt'"; exit 1; }
[ -f copy.slt ] || { echo "FAIL: Save wrote no copy.slt"; ls -la; exit 1; }
cmp exam.slt copy.slt || { echo "FAIL: copy.slt differs from exam.slt"; od -c copy.slt | head -20; exit 1; }

# The browser opens the songs folder (the last of its rows: the only
# subfolder of the start folder), and 750 is typed over the interval.
xdotool mousemove --window "$window" 90 $((64 + 100 + menu)) click 1   # DirectoryList, below its rows
sleep 0.2
xdotool key End Return
sleep 0.2
type_interval 750
shot changed

# File > Exit writes the folder and the interval and closes the window.
file_menu x
wait_for_end "File > Exit"
printf 'workdirectory=%s\r\ninterval=%s\r\n' "$PWD/songs" 750 >expected.ini
cmp belvorin.ini expected.ini || {
  echo "FAIL: belvorin.ini after File > Exit is not 'workdirectory=$PWD/songs\\r\\ninterval=750\\r\\n':"
  od -c belvorin.ini; exit 1; }
cp belvorin.ini written.ini

# The next start reads them back. An error report would come before the
# main window, which stays away until the report is answered: a watcher
# tells that apart from a window that is merely slow.
(
  for _ in $(seq 200); do
    if xdotool search --onlyvisible --name '^Belvorin$' >/dev/null 2>&1; then
      shot report
      echo "FAIL: the second start showed an error report (screenshot $artifacts/song_list_files_report.png)"
      exit 1
    fi
    xdotool search --onlyvisible --name '^Belvorin - ' >/dev/null 2>&1 && exit 0
    sleep 0.05
  done
) &
watcher=$!
echo "second start in $PWD"
start_belvorin "$program" "$artifacts/song_list_files_second_start.log"
wait $watcher || exit 1
sleep 0.5
shot restarted
if xdotool search --onlyvisible --name '^Belvorin$' >/dev/null 2>&1; then
  echo "FAIL: an error report is open beside the main window after the second start"; exit 1
fi
# The song count is 0 again, drawn as at the first start.
count_label restarted
changed=$(differing_pixels empty restarted)
[ "$changed" -eq 0 ] || { echo "FAIL: the song count label after the second start is not drawn as the first start's 0"; exit 1; }

# File > Exit writes what the window shows: the same file again only if the
# browser shows the songs folder and the interval box 750.
file_menu x
wait_for_end "File > Exit"
cmp belvorin.ini written.ini || {
  echo "FAIL: the second start did not show the folder and the interval kept; File > Exit then wrote:"
  od -c belvorin.ini; exit 1; }

# Closing by the close box ends the program and writes nothing, though the
# interval was changed.
start_belvorin "$program" "$artifacts/song_list_files_third_start.log"
sleep 0.5
type_interval 1250
close_window "$window" || { echo "FAIL: the close message could not be sent to the window"; exit 1; }
wait_for_end "the close box"
cmp belvorin.ini written.ini || { echo "FAIL: closing by the close box changed belvorin.ini:"; od -c belvorin.ini; exit 1; }
echo "PASS: opened and saved exam.slt as copy.slt (equal bytes), File > Exit kept the folder and the interval," \
     "the next start showed them and no report, the close box wrote nothing; screenshots in $artifacts"
SESSION

unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
# -noreset: Xvfb otherwise resets when its last client leaves, and the
# second start, begun in that moment, could not connect.
X11_HELPERS=$helpers xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$work/session.sh" "$program" "$artifacts" "$work"
