#!/usr/bin/env bash
# Drives the real game executable on a private Xvfb: the window, the menu, the credits, a short
# stretch of play, and the close request that saves and ends the process.
# Usage: bash tests/e2e_test.sh <game exe> <repo root>
set -uo pipefail

EXE=${1:?usage: e2e_test.sh <game exe> <repo root>}
ROOT=${2:?usage: e2e_test.sh <game exe> <repo root>}
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
ROOT=$(cd "$ROOT" && pwd)
. "$ROOT/tests/e2e/lib.sh"

begin_session e2e

CASE=$E2E_TMP/play
make_layout "$CASE" "$EXE" "$ROOT/assets"
start_game "$CASE"
wait_menu 60 || die "the menu did not show"
top0=$TOP0

# ---- the window ----
caption=$(xdotool getwindowname "$WIN")
[ "$caption" = "vorrel 28" ] || fail "window caption is \"$caption\", expected \"vorrel 28\""
geometry=$(xdotool getwindowgeometry "$WIN" | sed -n 's/.*Geometry: *//p')
[ "$geometry" = "1000x800" ] || fail "window size is $geometry, expected 1000x800"

# ---- the menu arrow: Down moves it one entry lower, Up brings it back ----
# The first entry's top is at 400 - L; the arrow's glyph sits a little below it.
if [ "$top0" -lt 20 ] || [ "$top0" -gt 70 ]; then
    die "menu arrow not beside the first entry: top $top0 (relative to y 330)"
fi
press Down
top1=$(arrow_top)
deadline=$((SECONDS + 20))
while [ "$top1" = "$top0" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; top1=$(arrow_top); done
[ "$top1" != none ] && [ "$top1" -gt "$top0" ] || die "Down did not move the arrow down: top $top0 -> $top1"
line=$((top1 - top0))
note "menu line height $line"
[ "$line" -ge 20 ] && [ "$line" -le 60 ] || fail "arrow moved by $line px, expected one line (20..60)"
press Up
wait_arrow "$top0" 20 "Up after Down" || die "arrow did not return to the first entry"

# ---- credits: the first three lines, the 5 s pause that swallows keys, then a key back ----
# The entries and the arrow, above the hint line of keys at the foot.
menu_ink=$(ink_box 1000x760+0+0)
[ "${menu_ink%%x*}" -lt 400 ] 2>/dev/null || fail "menu ink box $menu_ink, expected under 400 px wide"
press Down Down Down
wait_arrow $((top0 + 3 * line)) 20 "three Downs to \"credits\"" || die "cannot reach \"credits\""
# A key during the pause is dropped; it must not end the credits early. It is pressed once the
# first lines rest, and a grab right after it shows the last line still missing, which proves
# the key came inside the pause. A key that came too late (a very slow machine) returns to the
# menu, and the visit is made again; the check runs in one of three visits or the test fails.
early_key=0
for visit in 1 2 3; do
    arrow_menu_hash=$(region_hash 1000x800+0+0)
    start=$SECONDS
    press Return
    wait_region_change 1000x800+0+0 "$arrow_menu_hash" 30 "Return on \"credits\"" >/dev/null ||
        die "the credits screen did not show"
    credits_hash=$(settled_hash 1000x800+0+0) || die "the credits' first lines never came to rest"
    press space
    if [ "$(region_hash 1000x800+0+0)" = "$credits_hash" ]; then
        early_key=1
    else
        note "visit $visit: the key came after the pause; the credits are visited again"
        wait_arrow $((top0 + 3 * line)) 20 "a late key after the credits" || die "no way back from the credits"
        continue
    fi
    # The credits' lines are far wider than any menu entry ("Artwork by ..." spans over 400 px;
    # the menu's ink, arrow included, under 200).
    shot "$E2E_TMP/credits.png"
    credits_ink=$(ink_box 1000x800+0+0)
    [ "${credits_ink%%x*}" -ge 400 ] 2>/dev/null ||
        fail "credits screen shows no wide line of text: ink box $credits_ink (the menu's was $menu_ink)"
    wait_region_change 1000x800+0+0 "$credits_hash" 30 "the credits' last line" >/dev/null ||
        die "the credits never showed their last line"
    elapsed=$((SECONDS - start))
    final_hash=$(settled_hash 1000x800+0+0) || die "the credits' last line never came to rest"
    [ $elapsed -ge 4 ] || fail "credits' last line came ${elapsed}s after Return, expected the 5 s pause"
    note "credits' last line after ${elapsed}s"
    wait_game_quiet "the credits after their pause" || die "the game did not settle on the credits"
    [ "$(region_hash 1000x800+0+0)" = "$final_hash" ] || fail "a key pressed during the pause ended the credits"
    press space
    wait_arrow $((top0 + 3 * line)) 20 "a key after the credits" || die "no way back from the credits"
    break
done
[ $early_key = 1 ] || fail "in three visits to the credits, no key could be pressed inside their pause"

# ---- play: "new" shows the board and the HUD ----
press Up Up Up
wait_arrow "$top0" 20 "three Ups back to \"new\"" || die "cannot reach \"new\""
press Return
# HUD boxes are 160 wide, centred at 1/8, 3/8, 5/8, 7/8 of the width, from y 10; their left
# ends carry no text.
wait_pixel 50 15 150,150,240 30 "the Wave box (bgblue)" || die "no board after \"new\""
shot "$E2E_TMP/board.png"
check_colour() {  # name x y expected
    local got
    got=$(pixel "$E2E_TMP/board.png" "$2" "$3")
    [ "$got" = "$4" ] || fail "$1 at ($2,$3) is ($got), expected ($4)"
}
check_colour "Money box (bgyellow)" 300 15 240,220,0
check_colour "Core box (bgred)" 550 15 240,150,150
check_colour "Score box (bggreen)" 800 15 150,240,150
check_colour "wave button (bggray)" 345 758 215,215,215
check_colour "tower-type square (white)" 910 453 240,240,240
check_colour "background" 100 400 20,20,20
board_top_left=$(pixel "$E2E_TMP/board.png" 200 84)
[ "$board_top_left" != 20,20,20 ] || fail "no board tiles at (200,84)"

# Each click on the square steps the kind: white, red, blue, green, back to white.
for colour in 255,0,0 25,25,255 0,255,0 240,240,240; do
    click_at 910 453
    wait_pixel 910 453 "$colour" 20 "tower-type square after a click" || break
done

# A floor tile of fixture map 1 (column 2, row 1) takes a tower; the Money box shows less money.
money_region=160x37+295+10
tile_region=32x32+260+112
money_before=$(region_hash $money_region)
tile_before=$(region_hash $tile_region)
click_at 276 128
wait_region_change $money_region "$money_before" 20 "Money box after placing a tower" >/dev/null
[ "$(region_hash $tile_region)" != "$tile_before" ] || fail "the floor tile at column 2, row 1 shows no tower"

# The wave button starts a wave: enemies come in at the entrance (column 0, row 2).
entrance_region=160x64+196+144
entrance_before=$(region_hash $entrance_region)
click_at 500 770
wait_region_change $entrance_region "$entrance_before" 30 "the entrance after starting a wave" >/dev/null

# ---- desktops: the window resized from outside, then F11 there and back ----
# The frame keeps its 1000 x 800 layout and is scaled into the window: 900 x 700 puts it at
# x 12..886, 875 x 700, with black bars beside it. Positions below are window positions.
wait_geometry() {  # WxH timeout what
    local deadline=$((SECONDS + $2)) got=""
    while [ $SECONDS -lt $deadline ]; do
        got=$(xdotool getwindowgeometry "$WIN" 2>/dev/null | sed -n 's/.*Geometry: *//p')
        [ "$got" = "$1" ] && return 0
        game_alive || return 1
        sleep 0.2
    done
    fail "$3: window is $got, expected $1 within ${2}s"
    return 1
}
xdotool windowsize "$WIN" 900 700 || fail "xdotool windowsize failed"
wait_geometry 900x700 20 "resize from outside" || die "the window did not take the new size"
# The window keeps the unscaled frame until the scaled one comes, and both have the Wave box at
# (55,13): the black bar beside the frame is what only the scaled frame has. It comes whole, in
# one present.
wait_pixel 5 350 0,0,0 20 "the bar beside the frame scaled into 900x700" || die "no scaled frame after the resize"
wait_pixel 55 13 150,150,240 20 "the Wave box scaled into 900x700" || die "no frame after the resize"
shot "$E2E_TMP/scaled.png"
check_colour_in() {  # file name x y expected
    local got
    got=$(pixel "$1" "$3" "$4")
    [ "$got" = "$5" ] || fail "$2 at ($3,$4) is ($got), expected ($5)"
}
check_colour_in "$E2E_TMP/scaled.png" "left bar" 5 350 0,0,0
check_colour_in "$E2E_TMP/scaled.png" "right bar" 894 350 0,0,0
check_colour_in "$E2E_TMP/scaled.png" "background inside the frame" 100 350 20,20,20
# A click at the selector's scaled place (frame 910,453) steps the kind; one on the bar beside
# it, where the unscaled selector would be, does nothing. The game handles events in order: F
# after the click shows the "2x" mark at the frame's bottom left only once the click is handled.
check_colour_in "$E2E_TMP/scaled.png" "selector before the clicks" 808 396 240,240,240
mark_region=200x60+12+640
no_mark=$(region_hash $mark_region)
click_at 892 453
press f
wait_region_change $mark_region "$no_mark" 20 "the 2x mark after F in the scaled window" >/dev/null
shot "$E2E_TMP/bar-click.png"
check_colour_in "$E2E_TMP/bar-click.png" "selector after a click on the bar" 808 396 240,240,240
press f f  # 3x, then 1x again
deadline=$((SECONDS + 20))
while [ "$(region_hash $mark_region)" != "$no_mark" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
[ "$(region_hash $mark_region)" = "$no_mark" ] || fail "the 2x mark stayed after F again"
click_at 808 396
wait_pixel 808 396 255,0,0 20 "the selector after a click in the scaled window"
# A key: Escape shows the menu (no HUD), Return on "new" brings play back.
press Escape
wait_pixel 55 13 20,20,20 20 "the menu after Escape in the scaled window" || die "Escape failed after the resize"
press Down Up Return
wait_pixel 55 13 150,150,240 20 "play again after Return in the scaled window" || die "Return failed after the resize"
# F11 there and back. Xvfb runs no window manager, so the X window keeps its size while SDL
# presents for the whole desktop; what must hold is that the game goes on and comes back to
# the window it had, at the size it had.
# On the whole desktop (1280 x 1024, the frame's aspect) the frame fills the window's corner
# without bars; back in the window, the bar is there again.
press F11
wait_pixel 5 350 20,20,20 20 "the frame over the whole desktop after F11" || die "no frame after F11"
shot "$E2E_TMP/fullscreen.png"
press F11
wait_geometry 900x700 20 "F11 again" && wait_pixel 5 350 0,0,0 20 "the bar after leaving fullscreen" &&
    wait_pixel 55 13 150,150,240 20 "the Wave box after leaving fullscreen"
click_at 808 396
wait_pixel 808 396 25,25,255 20 "the selector after a click back from fullscreen"
xdotool windowsize "$WIN" 1000 800
wait_geometry 1000x800 20 "resize back" && wait_pixel 50 15 150,150,240 20 "the Wave box at 1:1 again"
shot "$E2E_TMP/again.png"
check_colour_in "$E2E_TMP/again.png" "wave button (bggray) at 1:1 again" 345 758 215,215,215

# ---- Escape back to the menu, then a close request saves and ends with status 0 ----
press Escape
wait_arrow "$top0" 20 "Escape from play" || die "Escape did not bring back the menu"
status=$(close_and_wait 60)
[ "$status" = 0 ] || fail "exit status after a close request is $status, expected 0; stderr: $(cat "$CASE/stderr")"
save=$CASE/data/saved_data.pckl
if [ ! -f "$save" ]; then
    fail "no save file at ../data/saved_data.pckl after the close request"
else
    magic=$(head -c 8 "$save")
    [ "$magic" = VRL28SAV ] || fail "save file begins with \"$magic\", expected \"VRL28SAV\""
fi
[ -z "$(ls -A "$CASE/game" | grep -v -x -e vorrel28 -e assets)" ] || fail "stray files in the game folder: $(ls -A "$CASE/game")"
check_no_sanitizer_report "$CASE/stderr"
# The game itself has nothing to say on a clean run; libraries may, which is only shown.
if grep -q '^vorrel 28:' "$CASE/stderr"; then
    fail "the game complained during a clean run:"
    sed 's/^/    /' "$CASE/stderr" >&2
elif [ -s "$CASE/stderr" ]; then
    note "stderr of the run:"
    sed 's/^/    /' "$CASE/stderr"
fi

# ---- a termination signal (shutdown, Ctrl-C) during the credits' pause saves and ends ----
# The pause drops the keys and close clicks made during it; a signal must not be lost with them.
# Only a signal sent while the last line is still missing tests the pause: it is sent the moment
# a grab shows the first lines as the visit above left them ($credits_hash). A run in which the
# last line came first is made again; one of three must send it inside the pause.
in_pause=0
for attempt in 1 2 3; do
    CASE=$E2E_TMP/term$attempt
    make_layout "$CASE" "$EXE" "$ROOT/assets"
    start_game "$CASE"
    wait_menu 60 || die "the menu did not show (signal run)"
    top0=$TOP0
    press Down Down Down
    wait_arrow $((top0 + 3 * line)) 20 "three Downs to \"credits\" (signal run)" || die "cannot reach \"credits\""
    press Return
    seen=""
    deadline=$((SECONDS + 30))
    while [ $SECONDS -lt $deadline ]; do
        seen=$(region_hash 1000x800+0+0)
        [ "$seen" = "$credits_hash" ] || [ "$seen" = "$final_hash" ] && break
        game_alive || break
        sleep 0.05
    done
    if [ "$seen" = "$credits_hash" ]; then
        kill -TERM "$GAME_PID"
        in_pause=1
    else
        note "signal run $attempt: the credits' first lines were not caught before the pause ended; once more"
    fi
    deadline=$((SECONDS + 60))
    [ $in_pause = 1 ] || kill -TERM "$GAME_PID"
    while [ ! -e "$CASE/rc" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    if [ ! -e "$CASE/rc" ]; then
        fail "the game did not end after SIGTERM during the credits' pause"
        stop_game
    else
        GAME_PID=""
        [ "$(cat "$CASE/rc")" = 0 ] || fail "exit status after SIGTERM in the credits is $(cat "$CASE/rc"), expected 0"
        [ "$(head -c 8 "$CASE/data/saved_data.pckl" 2>/dev/null)" = VRL28SAV ] ||
            fail "no save written after SIGTERM during the credits' pause"
    fi
    check_no_sanitizer_report "$CASE/stderr"
    [ $in_pause = 1 ] && break
done
[ $in_pause = 1 ] || fail "in three runs, no SIGTERM could be sent inside the credits' pause"

if [ $E2E_FAILED -ne 0 ]; then
    echo "e2e: FAILED (KEEP=1 keeps the screenshots and the game's output)" >&2
    exit 1
fi
echo "e2e: all checks passed"
