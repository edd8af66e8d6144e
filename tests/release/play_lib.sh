# What the release tests share: the game of a download started as a player, an unprivileged
# one when the test runs as root, from a folder of its own; and one short game played in it.
# Sourced after tests/e2e/lib.sh.

# The user that plays: nobody when the test runs as root (as CI does), else the caller. AS_PLAYER
# is the command that runs a program as that user; it execs the program, so a game started
# through it keeps the process id the test watches.
PLAYER=$(id -un)
AS_PLAYER=()
if [ "$(id -u)" -eq 0 ]; then
  PLAYER=nobody
  AS_PLAYER=(setpriv --reuid="$PLAYER" --regid="$(id -g "$PLAYER")" --clear-groups --)
fi

as_player() {  # command...
  "${AS_PLAYER[@]}" "$@"
}

# The set-up of every download test: the session (the game comes out of the download, so there
# is no executable to check), and CASE, the player's own folder for the game's output, which the
# player may reach.
begin_download_test() {  # name
  EXE=/bin/true
  begin_session "$1"
  CASE=$E2E_TMP/case
  mkdir -p "$CASE" && chmod 755 "$E2E_TMP" && chown "$PLAYER" "$CASE" || die "cannot make $CASE for $PLAYER"
}

# The end of every download test: a first run says only that it has no settings yet.
end_download_test() {  # name
  ! grep -v "settings: cannot open" "$GAME_DIR/stderr" | grep -q . || fail "the game complained: $(cat "$GAME_DIR/stderr")"
  [ $E2E_FAILED = 0 ] || exit 1
  echo "$1: ok"
}

# Starts the executable from / with a bare environment (no library path, the given HOME).
start_download() {  # case folder, executable, home
  start_in_background "$1" / "${AS_PLAYER[@]}" env -i DISPLAY="$DISPLAY" HOME="$3" PATH=/usr/bin:/bin \
    SDL_AUDIODRIVER=dummy "$2"
}

# The middle of the first two floor tiles side by side on the campaign's map 1, in the window.
floor_tile_middle() {  # map file
  awk 'NR >= 2 && NR <= 19 { c = index(substr($0, 2, 17), ".."); if (c) { print 196 + 32 * c + 16, 80 + 32 * (NR - 1) + 16; exit } }' "$1"
}

# The window region around the entrance of a map (a border tile whose arrow points inward):
# enemies of a wave come in there.
entrance_region() {  # map file
  awk 'NR <= 20 { n = length($0); for (c = 1; c <= n; c++) { ch = substr($0, c, 1)
         if ((c == 1 && ch == ">") || (c == n && ch == "<") || (NR == 1 && ch == "v") || (NR == 20 && ch == "^")) {
           x = 196 + 32 * (c - 1) - 32; y = 80 + 32 * (NR - 1) - 32
           printf "96x96+%d+%d\n", (x < 0 ? 0 : x), (y < 0 ? 0 : y); exit } } }' "$1"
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
  local entrance before
  entrance=$(entrance_region "$1")
  [ -n "$entrance" ] || die "no entrance on $1"
  # The pointer where press puts it first, so that only the wave can change the entrance.
  xdotool mousemove --window "$WIN" 500 5 || fail "xdotool mousemove failed"
  before=$(settled_hash "$entrance") || die "the entrance never settled"
  press space
  wait_region_change "$entrance" "$before" 30 "the entrance after Space" >/dev/null || die "no wave"
  note "a wave runs"
  rc=$(close_and_wait 60)
  [ "$rc" = 0 ] || die "the game ended with status $rc; stderr: $(cat "$GAME_DIR/stderr")"
  note "closed with status 0"
}
