# What the release tests share: the game of a download started as a player, an unprivileged
# one when the test runs as root, from a folder of its own; and one short game played in it.
# Sourced after tests/e2e/lib.sh.

# The user that plays: nobody when the test runs as root (as CI does), else the caller.
PLAYER=$(id -un)
[ "$(id -u)" -ne 0 ] || PLAYER=nobody

as_player() {  # command...
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid="$PLAYER" --regid="$(id -g "$PLAYER")" --clear-groups -- "$@"
  else
    "$@"
  fi
}

# Starts the executable from / with a bare environment (no library path, the given HOME);
# like start_game, the status lands in <case>/rc.
start_download() {  # case folder, executable, home
  local dir=$1 exe=$2 home=$3
  rm -f "$dir/rc" "$dir/rc.part" "$dir/pid"
  (
    cd / || exit 1
    as_player env -i DISPLAY="$DISPLAY" HOME="$home" PATH=/usr/bin:/bin SDL_AUDIODRIVER=dummy \
      "$exe" >"$dir/stdout" 2>"$dir/stderr" &
    echo $! >"$dir/pid"
    wait $!
    echo $? >"$dir/rc.part" && mv "$dir/rc.part" "$dir/rc"
  ) &
  local deadline=$((SECONDS + 10))
  while [ ! -s "$dir/pid" ] && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
  GAME_PID=$(cat "$dir/pid" 2>/dev/null)
  GAME_DIR=$dir
  [ -n "$GAME_PID" ] || die "the game did not start"
}

# The middle of the first two floor tiles side by side on the campaign's map 1, in the window.
floor_tile_middle() {  # map file
  awk 'NR >= 2 && NR <= 19 { c = index(substr($0, 2, 17), ".."); if (c) { print 196 + 32 * c + 16, 80 + 32 * (NR - 1) + 16; exit } }' "$1"
}

# Menu, "new", a tower on the floor, a wave, then the window closed: the game must end with
# status 0, which it does only once the save is written.
play_and_close() {  # map file
  local x y board rc
  wait_menu 90 || die "no menu"
  note "menu shows"
  press Return
  wait_pixel 50 15 150,150,240 30 "the board after \"new\"" || die "no board"
  read -r x y < <(floor_tile_middle "$1")
  [ -n "$x" ] || die "no floor tile on $1"
  board=$(settled_hash 32x32+$((x - 16))+$((y - 16))) || die "the board never settled"
  click_at "$x" "$y"
  wait_region_change 32x32+$((x - 16))+$((y - 16)) "$board" 20 "a click on floor" >/dev/null || die "no tower"
  note "a tower stands on the floor"
  press space
  wait_game_quiet "the wave's start" 5 || true  # a running wave keeps it busy: only a pause
  rc=$(close_and_wait 60)
  [ "$rc" = 0 ] || die "the game ended with status $rc; stderr: $(cat "$GAME_DIR/stderr")"
  note "closed with status 0"
}
