#!/usr/bin/env bash
# Writes the seeds of the song-list and settings fuzzers into FOLDER/song_list
# and FOLDER/settings: a few small files of each, with every kind of line end
# the readers take. Nothing binary is kept in the repository; `make fuzz` runs
# this before each fuzzing session.
#
# Usage: make_text_seeds.sh FOLDER
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
lists="$1/song_list"
settings="$1/settings"
mkdir -p "$lists" "$settings"

seed() { printf -- "$2" >"$1"; }

# Song lists, as the program writes them and as other editors may.
seed "$lists/crlf"             '/home/ann/Music/intro.wav\r\n/home/ann/Music/song 2.wav\r\n'
seed "$lists/lf"               '/home/ann/Music/intro.wav\n/home/ann/Music/song 2.wav\n'
seed "$lists/cr"               '/home/ann/Music/intro.wav\r/home/ann/Music/song 2.wav\r'
seed "$lists/mixed"            'a.wav\r\nb.wav\nc.wav\rd.wav\n\re.wav'
seed "$lists/no-last-end"      '/music/one.wav\r\n/music/two.wav'
seed "$lists/empty-lines"      '\r\n\r\n  /music/blank before.wav  \r\n\r\n'
seed "$lists/nul-inside"       '/music/one.wav\r\n/mu\000sic/two.wav\r\n/music/three.wav\r\n'
seed "$lists/utf8"             '/home/ann/Musik/Gr\303\274\303\237e.wav\r\n/home/ann/\346\255\214/\346\233\262.wav\r\n'
seed "$lists/not-utf8"         '/home/ann/Musik/Gr\374\337e.wav\r\n/music/\377\376.wav\r\n'
seed "$lists/bom"              '\357\273\277/music/one.wav\r\n/music/two.wav\r\n'
seed "$lists/one"              'C:\\Music\\one.wav\r\n'
: >"$lists/empty"

# Settings files, as the program writes them and otherwise.
seed "$settings/written"       'workdirectory=/home/ann/Music\r\ninterval=2000\r\n'
seed "$settings/lf"            'workdirectory=/home/ann/Music\ninterval=0\n'
seed "$settings/cr"            'workdirectory=/\rinterval=500\r'
seed "$settings/negative"      'workdirectory=\r\ninterval=-15\r\n'
seed "$settings/blanks"        'workdirectory=/music \r\ninterval= \t+0042\r\n'
seed "$settings/largest"       'workdirectory=/music\r\ninterval=2147483647\r\n'
seed "$settings/smallest"      'workdirectory=/music\r\ninterval=-2147483648\r\n'
seed "$settings/too-large"     'workdirectory=/music\r\ninterval=2147483648\r\n'
seed "$settings/not-a-number"  'workdirectory=/music\r\ninterval=12ms\r\n'
seed "$settings/other-keys"    'folder=/home/ann/Music\r\ngap=250\r\nextra=1\r\n'
seed "$settings/one-line"      'workdirectory=/home/ann/Music\r\n'
seed "$settings/utf8"          'workdirectory=/home/ann/Gr\303\274\303\237e\r\ninterval=1000\r\n'
seed "$settings/not-utf8"      'workdirectory=/home/ann/Gr\374\337e\r\ninterval=1000\r\n'
seed "$settings/nul-inside"    'workdirectory=/music\r\ninter\000val=1000\r\n'
: >"$settings/empty"

echo "make_text_seeds.sh: $(ls "$lists" | wc -l) song lists in $lists, $(ls "$settings" | wc -l) settings files in $settings"
