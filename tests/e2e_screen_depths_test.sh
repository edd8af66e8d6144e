#!/usr/bin/env bash
# The real game on screens of 16, 24 and 30 bits a pixel (30: ten bits a colour, which SDL gives
# no window surface for): on each the menu shows, "new" draws the board in its colours, a click
# places a tower, and the close request saves and ends with status 0.
# Usage: bash tests/e2e_screen_depths_test.sh <game exe> <repo root>
set -uo pipefail

EXE=${1:?usage: e2e_screen_depths_test.sh <game exe> <repo root>}
ROOT=${2:?usage: e2e_screen_depths_test.sh <game exe> <repo root>}
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
ROOT=$(cd "$ROOT" && pwd)
. "$ROOT/tests/e2e/lib.sh"

export E2E_SCREEN=1000x800x16
begin_session screen-depths

# Waits until one pixel is within 12 of the given colour in every channel: fewer bits a colour
# round it.
wait_colour_near() {  # x y r,g,b timeout what
    local x=$1 y=$2 want=$3 deadline=$((SECONDS + $4)) got="" r g b R G B
    IFS=, read -r R G B <<<"$want"
    while [ $SECONDS -lt $deadline ]; do
        shot "$E2E_TMP/pixel.png" "1x1+$x+$y"
        got=$(pixel "$E2E_TMP/pixel.png" 0 0 2>/dev/null)
        if IFS=, read -r r g b <<<"$got" && [ -n "$b" ] &&
            [ $(( (r - R) * (r - R) <= 144 && (g - G) * (g - G) <= 144 && (b - B) * (b - B) <= 144 )) = 1 ]; then
            return 0
        fi
        game_alive || return 1
        sleep 0.2
    done
    fail "$5: pixel ($x,$y) is ($got), expected about ($want) within $4s"
    return 1
}

for depth in 16 24 30; do
    if [ "$depth" != 16 ]; then
        stop_xvfb
        E2E_SCREEN=1000x800x$depth start_xvfb
    fi
    CASE=$E2E_TMP/depth-$depth
    make_layout "$CASE" "$EXE" "$ROOT/assets"
    start_game "$CASE"
    wait_menu 60 || die "depth $depth: no menu; stderr: $(cat "$CASE/stderr")"
    press Return  # "new"
    wait_colour_near 50 15 150,150,240 30 "depth $depth: the Wave box" || die "depth $depth: no board after Return"
    wait_colour_near 910 453 240,240,240 20 "depth $depth: the tower-type square (white)"
    tile="32x32+260+112"  # floor tile (2, 1) of fixture map 1
    before=$(settled_hash "$tile") || die "depth $depth: the board never came to rest"
    click_at 276 128
    wait_region_change "$tile" "$before" 20 "depth $depth: a tower placed by a click" >/dev/null
    status=$(close_and_wait 60)
    [ "$status" = 0 ] || fail "depth $depth: exit status $status after the close request, expected 0"
    [ "$(head -c 8 "$CASE/data/saved_data.pckl" 2>/dev/null)" = VRL28SAV ] ||
        fail "depth $depth: no save written by the close request"
    check_no_sanitizer_report "$CASE/stderr"
done

if [ $E2E_FAILED -ne 0 ]; then
    echo "e2e screen depths: FAILED (KEEP=1 keeps the screenshots and the game's output)" >&2
    exit 1
fi
echo "e2e screen depths: all checks passed"
