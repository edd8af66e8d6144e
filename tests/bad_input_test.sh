#!/usr/bin/env bash
# Bad input through the real executable: damaged assets, maps and save files, and a data place
# that cannot be written. Each case runs the game in its own packaged layout on a private Xvfb
# (the dummy video driver takes no outside input, and the game has no command line), drives the
# menu with keys, and checks the one stderr line, the exit status, that nothing crashed, and
# that an existing save file is byte-for-byte what it was.
# Usage: bash tests/bad_input_test.sh <game exe> <repo root>
set -uo pipefail

EXE=${1:?usage: bad_input_test.sh <game exe> <repo root>}
ROOT=${2:?usage: bad_input_test.sh <game exe> <repo root>}
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
ROOT=$(cd "$ROOT" && pwd)
. "$ROOT/tests/e2e/lib.sh"

begin_session bad-input

SUMMARY=()
CASE_FAILED=0

case_fail() {
    fail "[$CASE_NAME] $*"
    CASE_FAILED=1
}

# Starts the game in the case's layout and waits for the menu; sets TOP0, the arrow's top at
# the first entry, and LINE, the distance between entries.
start_in_menu() {
    start_game "$CASE"
    wait_menu 60 || die "[$CASE_NAME] no menu"
}

# Moves the arrow to entry i (0 = "new") and presses Return there.
choose() {
    local i=$1 k
    for ((k = 0; k < i; k++)); do press Down; done
    if [ "$i" -gt 0 ]; then
        # One line below the first entry is where entry 1 stands; measured once per run.
        wait_arrow $((TOP0 + i * LINE)) 20 "[$CASE_NAME] arrow on entry $i" || return 1
    fi
    press Return
}

# Waits until stderr holds a line matching the pattern.
wait_stderr() {
    local pattern=$1 timeout=$2 deadline=$((SECONDS + $2))
    while [ $SECONDS -lt $deadline ]; do
        grep -qE "$pattern" "$CASE/stderr" && return 0
        [ -e "$CASE/rc" ] && break
        sleep 0.2
    done
    grep -qE "$pattern" "$CASE/stderr" && return 0
    case_fail "no stderr line matching /$pattern/; stderr was: $(cat "$CASE/stderr")"
    return 1
}

# After a refused action the game must be back in (or still in) the menu, alive.
expect_menu_at() {
    local i=$1
    wait_arrow $((TOP0 + i * LINE)) 20 "[$CASE_NAME] menu after the refusal" || case_fail "not in the menu"
}

expect_save_intact() {
    if [ ! -e "$CASE/saved.bytes" ]; then
        [ ! -e "$CASE/data/saved_data.pckl" ] || case_fail "a save file appeared before any quit"
    elif ! cmp -s "$CASE/saved.bytes" "$CASE/data/saved_data.pckl"; then
        case_fail "the save file changed: $(cmp "$CASE/saved.bytes" "$CASE/data/saved_data.pckl" 2>&1)"
    fi
}

# Sends the close request and checks the exit status and the game's own stderr lines (exactly
# the expected ones, in order: "vorrel 28: " lines; library chatter is ignored).
finish() {
    local want_status=$1
    shift
    local status
    status=$(close_and_wait 60)
    CASE_STATUS=$status
    if [ "$status" = none ]; then
        case_fail "the game did not end on a close request"
    elif [ "$status" -ge 128 ]; then
        case_fail "the game died of signal $((status - 128))"
    elif [ "$status" != "$want_status" ]; then
        case_fail "exit status $status, expected $want_status"
    fi
    check_no_sanitizer_report "$CASE/stderr"
    local got=() want=("$@") line
    while IFS= read -r line; do got+=("$line"); done < <(grep '^vorrel 28:' "$CASE/stderr")
    if [ ${#got[@]} -ne ${#want[@]} ]; then
        case_fail "${#got[@]} stderr lines from the game, expected ${#want[@]}: $(printf '\n    %s' "${got[@]}")"
    else
        local k
        for ((k = 0; k < ${#want[@]}; k++)); do
            [[ ${got[$k]} =~ ${want[$k]} ]] || case_fail "stderr line \"${got[$k]}\" does not match /${want[$k]}/"
        done
    fi
    for line in "${got[@]}"; do SUMMARY+=("$CASE_NAME | $line | $status"); done
    [ ${#got[@]} -gt 0 ] || SUMMARY+=("$CASE_NAME | (none) | $status")
}

# A fresh layout with a private copy of the assets and, unless told otherwise, the save file
# every case starts from.
new_case() {
    CASE_NAME=$1
    CASE=$E2E_TMP/$2
    CASE_FAILED=0
    note "case: $CASE_NAME"
    make_layout "$CASE" "$EXE" "$ROOT/assets" copy
    mkdir -p "$CASE/data"
    cp "$BASE_SAVE" "$CASE/data/saved_data.pckl"
    cp "$BASE_SAVE" "$CASE/saved.bytes"
}

# Damage to the assets that "new" must refuse with one line, back in the menu with the save
# untouched; closing then saves as usual, keeping aside first the save this run did not load.
# Lines the game writes at start-up, before the case's own (the sound, when its files are gone).
STARTUP_LINES=()
REPLACED_RE='^vorrel 28: kept the save it replaced \(level [0-9]+, wave [0-9]+, score [0-9]+\) as \.\./data/saved_data\.pckl\.replaced-[0-9]{8}-[0-9]{6}-[0-9]+$'

refused_play() {  # name folder stderr-pattern damage-command...
    local name=$1 folder=$2 pattern=$3
    shift 3
    new_case "$name" "$folder"
    (cd "$CASE/game" && eval "$@") || die "[$name] cannot damage the layout"
    start_in_menu
    choose 0
    wait_stderr "$pattern" 30
    expect_menu_at 0
    expect_save_intact
    finish 0 "${STARTUP_LINES[@]}" "$pattern" "$REPLACED_RE"
}

# ---- the save every case starts from: a clean run that places a tower and quits ----
CASE_NAME=baseline
CASE=$E2E_TMP/baseline
make_layout "$CASE" "$EXE" "$ROOT/assets"
start_in_menu
press Down
deadline=$((SECONDS + 20))
top1=$TOP0
while [ "$top1" = "$TOP0" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; top1=$(arrow_top); done
[ "$top1" != none ] && [ "$top1" -gt "$TOP0" ] || die "Down did not move the menu arrow ($TOP0 -> $top1)"
LINE=$((top1 - TOP0))
press Up
wait_arrow "$TOP0" 20 "Up" || die "Up did not move the menu arrow back"
press Return
wait_pixel 50 15 150,150,240 30 "the Wave box after \"new\"" || die "no board in a clean layout"
tile_before=$(settled_hash 32x32+260+112) || die "the board never settled"
click_at 276 128  # a tower on a floor tile of fixture map 1: the save holds some progress
wait_region_change 32x32+260+112 "$tile_before" 20 "the floor tile after a click" >/dev/null ||
    die "no tower on the floor tile of a clean layout"
press Escape
wait_arrow "$TOP0" 20 "Escape" || die "Escape did not bring back the menu"
[ "$(close_and_wait 60)" = 0 ] || die "a clean run did not end with status 0; stderr: $(cat "$CASE/stderr")"
BASE_SAVE=$CASE/data/saved_data.pckl
[ "$(head -c 8 "$BASE_SAVE" 2>/dev/null)" = VRL28SAV ] || die "the clean run wrote no save file"

# ---- assets ----
STARTUP_LINES=('^vorrel 28: no sound, the game plays silently: cannot load \./assets/sounds/[a-z_]+\.wav: No such file or directory$')
refused_play "no assets folder" no-assets \
    '^vorrel 28: cannot start play: cannot load image \./assets/tiles/tower/wR_magenta\.bmp: No such file or directory$' \
    'rm -rf assets'
STARTUP_LINES=()
refused_play "missing tile image" no-tile \
    '^vorrel 28: cannot start play: cannot load image \./assets/tiles/floor/dngn_floor\.bmp: No such file or directory$' \
    'rm assets/tiles/floor/dngn_floor.bmp'
refused_play "missing tower image" no-tower \
    '^vorrel 28: cannot start play: cannot load image \./assets/tiles/tower/wR_magenta\.bmp: No such file or directory$' \
    'rm assets/tiles/tower/wR_magenta.bmp'
refused_play "empty enemy folder" no-enemies \
    '^vorrel 28: cannot start play: no enemy images in \./assets/tiles/enemy/$' \
    'rm assets/tiles/enemy/*'
refused_play "tile image that is not an image" bad-tile \
    '^vorrel 28: cannot start play: cannot load image \./assets/tiles/floor/dngn_exit\.bmp: File is not a Windows BMP file$' \
    'printf "not a picture\n" > assets/tiles/floor/dngn_exit.bmp'
refused_play "folder in the place of a tile image" folder-tile \
    '^vorrel 28: cannot start play: cannot load image \./assets/tiles/floor/dngn_floor_lair\.bmp: it is a folder, not a file$' \
    'rm assets/tiles/floor/dngn_floor_lair.bmp && mkdir assets/tiles/floor/dngn_floor_lair.bmp'

# A stray file beside the creatures is skipped with a warning; play goes on.
new_case "stray file in the enemy folder" stray-enemy
printf 'drawn by hand\n' >"$CASE/game/assets/tiles/enemy/notes.txt"
start_in_menu
choose 0
wait_stderr '^vorrel 28: skipping \./assets/tiles/enemy/notes\.txt: ' 30
wait_pixel 50 15 150,150,240 30 "[$CASE_NAME] the board" || case_fail "no board"
entrance_before=$(region_hash 160x64+196+144)
click_at 500 770
wait_region_change 160x64+196+144 "$entrance_before" 30 "[$CASE_NAME] enemies at the entrance" >/dev/null ||
    case_fail "no enemies came"
press Escape
expect_menu_at 0
# Leaving play writes the save (the earlier game is kept aside first, as the quit's line says).
if cmp -s "$CASE/saved.bytes" "$CASE/data/saved_data.pckl"; then case_fail "Escape wrote no save"; fi
finish 0 '^vorrel 28: skipping \./assets/tiles/enemy/notes\.txt: ' "$REPLACED_RE"

# ---- map 1 (the fixture map in its place) ----
refused_play "map with an unknown character" map-char \
    "^vorrel 28: cannot play map \./assets/maps/map_1\.txt: line 2, column 5: unknown character 'x'" \
    "sed -i '2s/^\(....\)./\1x/' assets/maps/map_1.txt"
refused_play "map without an entrance" map-no-entrance \
    '^vorrel 28: cannot play map \./assets/maps/map_1\.txt: it has no entrance' \
    "sed -i '3s/^>/#/' assets/maps/map_1.txt"
refused_play "map too small" map-small \
    '^vorrel 28: cannot play map \./assets/maps/map_1\.txt: it has 5 lines, not 20' \
    'printf "#####\n>...#\n#...#\n#...>\n#####\n" > assets/maps/map_1.txt'
refused_play "map file missing" map-missing \
    '^vorrel 28: cannot play map \./assets/maps/map_1\.txt: cannot open \./assets/maps/map_1\.txt' \
    'rm assets/maps/map_1.txt'

# ---- "continue" ----
# A save that "continue" refused holds no game: the quit keeps it aside under a name that says so
# and saves the record, whether something was played before it or not.
KEPT_RE='^vorrel 28: kept the unreadable save as \.\./data/saved_data\.pckl\.unreadable-[0-9]{8}-[0-9]{6}-[0-9]+; '
continue_refused() {  # name folder stderr-pattern damage-command
    new_case "$1" "$2"
    eval "$4" || die "[$1] cannot damage the save"
    if [ -e "$CASE/data/saved_data.pckl" ] && [ ! -d "$CASE/data/saved_data.pckl" ]; then
        cp "$CASE/data/saved_data.pckl" "$CASE/saved.bytes"
    else
        rm -f "$CASE/saved.bytes"
    fi
    start_in_menu
    choose 1
    wait_stderr "$3" 30
    expect_menu_at 1
    # Still in the menu: Down moves on from "continue", so the menu takes keys again.
    press Down
    expect_menu_at 2
    [ -d "$CASE/data/saved_data.pckl" ] || expect_save_intact
}

continue_refused "continue without a save file" no-save \
    '^vorrel 28: cannot continue: cannot open \.\./data/saved_data\.pckl: No such file or directory$' \
    'rm "$CASE/data/saved_data.pckl"'
finish 0 '^vorrel 28: cannot continue: '

# What stood in the save's place is kept aside whole, and a new save is written.
expect_refused_kept() {  # test-operator for what stood in the save's place (-f, -p, -L)
    local kept
    kept=$(find "$CASE/data" -maxdepth 1 -name 'saved_data.pckl.unreadable-*')
    if [ "$(printf '%s\n' "$kept" | grep -c .)" != 1 ]; then
        case_fail "expected the refused save kept aside once, found: $kept"
        return
    fi
    test "$1" "$kept" || case_fail "what was kept aside ($kept) is not what stood in the save's place"
    if [ "$1" = -f ] && [ -e "$CASE/saved.bytes" ] && ! cmp -s "$kept" "$CASE/saved.bytes"; then
        case_fail "the kept file differs from the refused save"
    fi
    [ "$(head -c 8 "$CASE/data/saved_data.pckl" 2>/dev/null)" = VRL28SAV ] || case_fail "no new save after the quit"
}

continue_refused "continue with a damaged save file, then play" bad-save \
    '^vorrel 28: cannot continue: \.\./data/saved_data\.pckl: damaged or cut short \(checksum mismatch\)$' \
    'printf "\x7f" | dd of="$CASE/data/saved_data.pckl" bs=1 seek=20 conv=notrunc status=none'
press Up
press Up
wait_arrow "$TOP0" 20 "[$CASE_NAME] arrow on \"new\"" || case_fail "the arrow did not come back to \"new\""
press Return
wait_pixel 50 15 150,150,240 30 "[$CASE_NAME] the board" || case_fail "no board after \"new\""
press Escape
expect_menu_at 0
finish 0 '^vorrel 28: cannot continue: ' "$KEPT_RE"'.*checksum mismatch'
cmp -s "$(find "$CASE/data" -name 'saved_data.pckl.unreadable-*')" "$CASE/saved.bytes" || case_fail "the damaged save was not kept"
[ "$(head -c 8 "$CASE/data/saved_data.pckl" 2>/dev/null)" = VRL28SAV ] || case_fail "no new save after the quit"

continue_refused "continue with a file that is no save" not-save \
    '^vorrel 28: cannot continue: \.\./data/saved_data\.pckl: not a vorrel 28 save file$' \
    'printf "level=3\nscore=900\n" > "$CASE/data/saved_data.pckl"'
finish 0 '^vorrel 28: cannot continue: ' "$KEPT_RE"
expect_refused_kept -f

continue_refused "continue with an empty save file" empty-save \
    '^vorrel 28: cannot continue: \.\./data/saved_data\.pckl: the file is empty$' \
    ': > "$CASE/data/saved_data.pckl"'
finish 0 '^vorrel 28: cannot continue: ' "$KEPT_RE"
expect_refused_kept -f

# ---- quitting where the save cannot be written ----
# As root, permissions do not stop writes; a regular file where the data folder belongs does.
new_case "data place is a regular file" data-file
rm -rf "$CASE/data"
printf 'not a folder\n' >"$CASE/data"
cp "$CASE/data" "$CASE/data.bytes"
start_in_menu
finish 2 '^vorrel 28: settings: cannot open \.\./data/settings\.txt: Not a directory; sound is on$' \
    '^vorrel 28: cannot save: cannot create folder \.\./data: '
cmp -s "$CASE/data" "$CASE/data.bytes" || case_fail "the file in the data folder's place changed"

# The save's own name taken by a folder: "continue" refuses it, and the quit cannot replace it.
continue_refused "save path is a folder" save-folder \
    '^vorrel 28: cannot continue: \.\./data/saved_data\.pckl is a folder, not a file$' \
    'rm "$CASE/data/saved_data.pckl" && mkdir "$CASE/data/saved_data.pckl"'
finish 2 '^vorrel 28: cannot continue: ' '^vorrel 28: cannot save: cannot replace \.\./data/saved_data\.pckl: '
[ -d "$CASE/data/saved_data.pckl" ] || case_fail "the folder in the save's place is gone"
leftovers=$(find "$CASE/data" -maxdepth 1 -name 'saved_data.pckl.*')
[ -z "$leftovers" ] || case_fail "a failed save left temporary files: $leftovers"

# ---- hostile files: named pipes, devices, huge files, crafted values ----
# No case may hang: a named pipe or a device is refused at once, without a blocking open.

new_case "save that is a named pipe" fifo-save
rm -f "$CASE/data/saved_data.pckl" "$CASE/saved.bytes"
mkfifo "$CASE/data/saved_data.pckl"
start_in_menu
choose 1
wait_stderr '^vorrel 28: cannot continue: \.\./data/saved_data\.pckl is a named pipe, not a file$' 30
expect_menu_at 1
finish 0 '^vorrel 28: cannot continue: ' "$KEPT_RE"
expect_refused_kept -p

new_case "save that is huge, then a link to an endless device" huge-save
rm -f "$CASE/saved.bytes"
truncate -s 3G "$CASE/data/saved_data.pckl"
start_in_menu
choose 1
wait_stderr '^vorrel 28: cannot continue: \.\./data/saved_data\.pckl is 3221225472 bytes long, more than the 4194304 it may have$' 30
expect_menu_at 1
rm "$CASE/data/saved_data.pckl"
ln -s /dev/zero "$CASE/data/saved_data.pckl"
press Return
wait_stderr '^vorrel 28: cannot continue: \.\./data/saved_data\.pckl is a device, not a file$' 30
expect_menu_at 1
finish 0 '^vorrel 28: cannot continue: .* bytes long' '^vorrel 28: cannot continue: .* a device' "$KEPT_RE"
expect_refused_kept -L

# Saves with a right checksum and one value the game can never write. The baseline save holds
# one white tower and no target, so every field stands at a known place.
craft() {  # field value > file
    python3 - "$BASE_SAVE" "$1" "$2" <<'PY'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], "rb").read()[:-4])
assert struct.unpack_from("<I", data, 28)[0] == 0, "the baseline save has a target"
at = {"version": 8, "level": 12, "tower_x": 36, "tower_range": 97, "wave": len(data) - 16}[sys.argv[2]]
struct.pack_into("<I" if sys.argv[2] == "version" else "<q", data, at, int(sys.argv[3]))
sys.stdout.buffer.write(bytes(data) + struct.pack("<I", zlib.crc32(bytes(data))))
PY
}

new_case "crafted values in a save with a right checksum" crafted-save
start_in_menu
first=1
crafted_lines=()
while IFS='|' read -r -u 3 field value reason; do
    craft "$field" "$value" >"$CASE/data/saved_data.pckl" || die "[$CASE_NAME] cannot craft $field"
    cp "$CASE/data/saved_data.pckl" "$CASE/saved.bytes"
    if [ $first = 1 ]; then choose 1; first=0; else press Return; fi
    wait_stderr "^vorrel 28: cannot continue: \.\./data/saved_data\.pckl: $reason\$" 30
    expect_menu_at 1
    expect_save_intact
    crafted_lines+=("^vorrel 28: cannot continue: .*$reason\$")
done 3<<'CASES'
wave|1000000000|wave 1000000000 outside 1\.\.10
wave|4611686018427387904|wave 4611686018427387904 outside 1\.\.10
level|-1|level -1 outside 1\.\.18973440001
tower_x|60000000|tower 0: column 60000000 outside 0\.\.18 for a white tower at level 1
tower_range|4611686018427387904|tower 0: range 4611686018427387904 outside 2\.\.2 for a white tower at level 1
version|2|format version 2, this game reads version 1
CASES
finish 0 "${crafted_lines[@]}" "$KEPT_RE"
expect_refused_kept -f

# Play refused for named pipes and huge files among the assets; a bad creature only costs itself.
assets_refused() {  # name folder damage-command stderr-pattern...
    local name=$1 folder=$2 damage=$3
    shift 3
    new_case "$name" "$folder"
    (cd "$CASE/game" && eval "$damage") || die "[$name] cannot damage the layout"
    start_in_menu
    choose 0
    wait_stderr "${@: -1}" 30
    expect_menu_at 0
    expect_save_intact
    finish 0 "$@" "$REPLACED_RE"
}

assets_refused "named pipes as a creature and as map 1" fifo-map \
    'mkfifo assets/tiles/enemy/pipe.bmp && rm assets/maps/map_1.txt && mkfifo assets/maps/map_1.txt' \
    '^vorrel 28: skipping \./assets/tiles/enemy/pipe\.bmp: cannot load image \./assets/tiles/enemy/pipe\.bmp: it is a named pipe, not a file$' \
    '^vorrel 28: cannot play map \./assets/maps/map_1\.txt: \./assets/maps/map_1\.txt is a named pipe, not a file$'
assets_refused "a huge creature image and a huge map 1" huge-map \
    'printf "BM6\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xa0\x0f\0\0\xa0\x0f\0\0\x01\0\x18\0" >assets/tiles/enemy/giant.bmp && head -c 24 /dev/zero >>assets/tiles/enemy/giant.bmp && truncate -s 50M assets/maps/map_1.txt' \
    '^vorrel 28: skipping \./assets/tiles/enemy/giant\.bmp: cannot load image \./assets/tiles/enemy/giant\.bmp: it is 4000 x 4000 pixels, larger than the 1000 x 800 window$' \
    '^vorrel 28: cannot play map \./assets/maps/map_1\.txt: \./assets/maps/map_1\.txt is 52428800 bytes long, more than the 4096 it may have$'
refused_play "a tower image that claims 30000 x 30000 pixels" huge-tower \
    '^vorrel 28: cannot start play: cannot load image \./assets/tiles/tower/wR_magenta\.bmp: it is 30000 x 30000 pixels, larger than the 1000 x 800 window$' \
    'printf "BM6\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x30\x75\0\0\x30\x75\0\0\x01\0\x18\0" >assets/tiles/tower/wR_magenta.bmp && head -c 24 /dev/zero >>assets/tiles/tower/wR_magenta.bmp'
refused_play "map whose path stops on floor" map-stops \
    '^vorrel 28: cannot play map \./assets/maps/map_1\.txt: line 3, column 4: the path from the entrance ends on floor, short of the exit$' \
    "sed -i '3s/^\\(...\\)./\\1./' assets/maps/map_1.txt"

# ---- saves killed between writing and renaming ----
# strace kills the game at its first rename, that of its temporary save file (the save is good,
# so nothing else is renamed), as a SIGKILL or a power cut could: the old save stays, and however
# often it happens at most one temporary file is left. Each run plays a moment: leaving play with
# Escape writes the save, and there the game dies.
command -v strace >/dev/null || die "strace is missing (scripts/setup.sh installs it)"
new_case "saves killed before their rename" killed-saves
chmod 600 "$CASE/data/saved_data.pckl"
mv "$CASE/game/vorrel28" "$CASE/game/vorrel28.real"
cat >"$CASE/game/vorrel28" <<'SH'
#!/bin/sh
exec strace -qq -o /dev/null -f -e trace=rename,renameat,renameat2 \
    -e inject=rename,renameat,renameat2:signal=SIGKILL ./vorrel28.real
SH
chmod +x "$CASE/game/vorrel28"
play_a_moment() {
    press Return
    wait_pixel 50 15 150,150,240 30 "[$CASE_NAME] the board" || case_fail "no board after \"new\""
    press Escape
    expect_menu_at 0
}
for k in 1 2 3; do
    start_in_menu
    press Return
    wait_pixel 50 15 150,150,240 30 "[$CASE_NAME] the board" || case_fail "no board after \"new\""
    press Escape
    deadline=$((SECONDS + 60))
    while [ ! -e "$GAME_DIR/rc" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    status=$(cat "$GAME_DIR/rc" 2>/dev/null || echo none)
    [ "$status" = none ] && stop_game
    GAME_PID=""
    [ "$status" = 137 ] || case_fail "run $k: exit status $status, expected death by SIGKILL at the rename"
done
temps=$(find "$CASE/data" -maxdepth 1 -name 'saved_data.pckl.tmp*')
[ "$(printf '%s\n' "$temps" | grep -c .)" -le 1 ] || case_fail "killed saves left more than one temporary file: $temps"
expect_save_intact
mv "$CASE/game/vorrel28.real" "$CASE/game/vorrel28"
start_in_menu
play_a_moment
# Each killed run had kept the earlier save aside before its rename; within the same second the
# next kept copy takes a numbered name.
finish 0 "${REPLACED_RE%\$}(-[0-9]+)?\$"
temps=$(find "$CASE/data" -maxdepth 1 -name 'saved_data.pckl.tmp*')
[ -z "$temps" ] || case_fail "a clean save left temporary files: $temps"
[ "$(stat -c %a "$CASE/data/saved_data.pckl")" = 600 ] || case_fail "the save lost its mode 600: $(stat -c %a "$CASE/data/saved_data.pckl")"

echo
echo "case | stderr line | exit status"
printf '%s\n' "${SUMMARY[@]}"
if [ $E2E_FAILED -ne 0 ]; then
    echo "bad input: FAILED (KEEP=1 keeps every case's folder and output)" >&2
    exit 1
fi
echo "bad input: all cases passed"
