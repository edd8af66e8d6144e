#!/usr/bin/env bash
# The real game on a desktop smaller than its 1000 x 800 frame: the window opens at the largest
# size of the same shape that fits, the frame is scaled into it, and keys, clicks on the
# selector and on the board, and the close request all work there.
# Usage: bash tests/e2e_small_screen_test.sh <game exe> <repo root>
set -uo pipefail

EXE=${1:?usage: e2e_small_screen_test.sh <game exe> <repo root>}
ROOT=${2:?usage: e2e_small_screen_test.sh <game exe> <repo root>}
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
ROOT=$(cd "$ROOT" && pwd)
. "$ROOT/tests/e2e/lib.sh"

# 800 x 600 and no window manager: all of it is usable. The height is the tighter side, so the
# frame is drawn at three quarters: 750 x 600, with no bars.
export E2E_SCREEN=800x600x24
begin_session small-screen

CASE=$E2E_TMP/play
make_layout "$CASE" "$EXE" "$ROOT/assets"
start_game "$CASE"
wait_window 60

geometry=$(xdotool getwindowgeometry "$WIN" | sed -n 's/.*Geometry: *//p')
[ "$geometry" = "750x600" ] || die "window size is $geometry on an 800x600 screen, expected 750x600"

# The menu's text is drawn once the game listens for keys.
menu_drawn() {
    shot "$E2E_TMP/menu.png" "750x150+0+230"
    [ "$(convert "$E2E_TMP/menu.png" -format '%[fx:maxima.intensity > 0.5]' info: 2>/dev/null)" = 1 ]
}
deadline=$((SECONDS + 60))
until menu_drawn; do
    [ $SECONDS -lt $deadline ] || die "the menu did not show"
    game_alive || die "the game ended in the menu"
    sleep 0.2
done

# Frame positions times 0.75 are window positions (the Wave box beside its text: frame (50, 15)).
press Return  # "new"
wait_pixel 37 11 150,150,240 20 "the Wave box, scaled" || die "no play after Return"
wait_pixel 682 340 240,240,240 20 "the tower-type square (white), scaled"
click_at 682 340  # the square at frame (910, 453): white -> red
wait_pixel 682 340 255,0,0 20 "the tower-type square after a click in the scaled window"

# A click on floor tile (2, 1), frame (276, 128), places a tower: the tile's picture changes.
tile="24x24+195+84"
before=$(settled_hash "$tile") || die "the scaled board never came to rest"
click_at 207 96
wait_region_change "$tile" "$before" 20 "a tower placed by a click on the scaled board" >/dev/null

status=$(close_and_wait 60)
[ "$status" = 0 ] || fail "exit status $status after the close request, expected 0"
[ "$(head -c 8 "$CASE/data/saved_data.pckl" 2>/dev/null)" = VRL28SAV ] ||
    fail "no save written by the close request"
check_no_sanitizer_report "$CASE/stderr"

if [ $E2E_FAILED -ne 0 ]; then
    echo "e2e small screen: FAILED (KEEP=1 keeps the screenshots and the game's output)" >&2
    exit 1
fi
echo "e2e small screen: all checks passed"
