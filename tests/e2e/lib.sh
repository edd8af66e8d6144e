# Helpers for the tests that drive the real game executable on a private Xvfb server.
# Sourced by tests/*_test.sh; every wait polls with a deadline, so a slow machine only makes
# the test slower, never flaky. Geometry is in window coordinates (the window is 1000 x 800).

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_PYTHON=""
E2E_XVFB_PID=""
E2E_TMP=""
E2E_FAILED=0

# Every X tool call is bounded: import, for one, falls back to asking for a mouse click when its
# window has gone, which would otherwise hang the test until CTest kills it.
xdotool() { timeout 20 xdotool "$@"; }
import() { timeout 30 import "$@"; }
convert() { timeout 30 convert "$@"; }

fail() {
    echo "FAIL: $*" >&2
    E2E_FAILED=1
}

die() {
    echo "FAIL: $*" >&2
    exit 1
}

note() { echo "-- $*"; }

# Missing tools are a failure, not a skip: scripts/setup.sh installs all of them.
require_tools() {
    local missing=()
    for tool in Xvfb xdotool import convert md5sum; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    # The Debian package installs python3-xlib for the system interpreter, which may not be the
    # first python3 on PATH.
    for py in /usr/bin/python3 python3; do
        if command -v "$py" >/dev/null 2>&1 && "$py" -c 'import Xlib' 2>/dev/null; then
            E2E_PYTHON=$py
            break
        fi
    done
    [ -n "$E2E_PYTHON" ] || missing+=("python3 module Xlib (package python3-xlib)")
    if [ ${#missing[@]} -gt 0 ]; then
        die "missing test tools: ${missing[*]} (scripts/setup.sh installs xvfb xdotool imagemagick python3-xlib)"
    fi
}

# What every driven script needs first: the game and the tools, a temporary folder (KEEP=1 keeps
# it), clean-up at exit, a watchdog that ends the script before CTest kills it, a private Xvfb.
begin_session() {  # name of the temporary folder
    [ -x "$EXE" ] || die "no game executable at $EXE"
    require_tools
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vorrel-$1.XXXXXX") || die "cannot make a temporary folder"
    trap end_session EXIT
    trap 'echo "FAIL: stopped (interrupted, or still running when the watchdog ran out)" >&2; exit 1' INT TERM
    start_watchdog "${E2E_WATCHDOG_SECONDS:-270}"  # CTest allows 300 s
    start_xvfb
}

# What a test started beside the game (a wine server) is ended by its E2E_AFTER_GAME command,
# once the game is stopped and before its display goes.
E2E_AFTER_GAME=""

end_session() {
    stop_watchdog
    stop_game
    [ -z "$E2E_AFTER_GAME" ] || $E2E_AFTER_GAME
    stop_xvfb
    if [ "${KEEP:-0}" = 1 ]; then echo "kept $E2E_TMP" >&2; else rm -rf "$E2E_TMP"; fi
}

# Starts a private Xvfb (its screen E2E_SCREEN, 1280x1024x24 by default) and exports DISPLAY. The server picks a free display itself and writes
# its number to the -displayfd file once it takes clients, so nobody has to guess when it is
# ready; -noreset keeps it from resetting when its last client leaves, the moment a game just
# starting would otherwise find no server.
start_xvfb() {
    local attempt ready="$E2E_TMP/xvfb-display" n=""
    for attempt in 1 2 3; do
        : >"$ready"
        Xvfb -displayfd 3 -noreset -screen 0 "${E2E_SCREEN:-1280x1024x24}" -nolisten tcp \
            3>"$ready" >"$E2E_TMP/xvfb.log" 2>&1 &
        E2E_XVFB_PID=$!
        local deadline=$((SECONDS + 30))
        while [ $SECONDS -lt $deadline ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; do
            n=$(tr -dc 0-9 <"$ready")
            # The number is written whole with its newline; wait for the newline.
            if [ -n "$n" ] && [ "$(tail -c 1 "$ready" | od -An -c | tr -d ' ')" = '\n' ]; then
                export DISPLAY=":$n"
                note "Xvfb on $DISPLAY"
                return 0
            fi
            sleep 0.1
        done
        stop_xvfb
    done
    die "could not start Xvfb: $(tail -n 3 "$E2E_TMP/xvfb.log" 2>/dev/null)"
}

# Ends the script with a failure before CTest's own timeout would kill it outright, so that
# the EXIT trap still stops the game and Xvfb and removes the temporary folder.
start_watchdog() {
    local seconds=$1 script=$$
    # Holds none of the script's output pipes (CTest waits for those to close), and takes its
    # sleep along when stopped.
    (
        trap 'kill "$nap" 2>/dev/null; exit 0' TERM
        sleep "$seconds" &
        nap=$!
        wait "$nap" && kill -TERM "$script"
    ) </dev/null >/dev/null 2>&1 &
    E2E_WATCHDOG_PID=$!
}

stop_watchdog() {
    [ -n "${E2E_WATCHDOG_PID:-}" ] && kill "$E2E_WATCHDOG_PID" 2>/dev/null
    E2E_WATCHDOG_PID=""
}

stop_xvfb() {
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
        E2E_XVFB_PID=""
    fi
}

# A packaged layout in a fresh folder: <case>/game/{vorrel28,assets} with the save going to
# <case>/data. The executable is copied, not linked: the game finds its assets beside the
# resolved executable, and a link would resolve into the build folder.
# make_layout <case folder> <game exe> <assets source> [copy]
make_layout() {
    local dir=$1 exe=$2 assets=$3 how=${4:-link}
    mkdir -p "$dir/game/assets/maps" || die "cannot make $dir/game"
    cp "$exe" "$dir/game/vorrel28" || die "cannot copy $exe"
    # The images and sounds are the game's; the maps are the tests' own (tests/support/maps), so
    # that a change to a campaign map cannot fail these tests.
    local part
    for part in "$assets"/*; do
        [ "$(basename "$part")" = maps ] && continue
        if [ "$how" = copy ]; then
            cp -r "$part" "$dir/game/assets/" || die "cannot copy $part"
        else
            ln -s "$part" "$dir/game/assets/" || die "cannot link $part"
        fi
    done
    cp "$E2E_DIR/../support/maps/"*.txt "$dir/game/assets/maps/" || die "cannot copy the fixture maps"
    # A game that has run before: its settings beside the save (a first run says it has none).
    mkdir -p "$dir/data" && printf 'sound on\n' >"$dir/data/settings.txt" || die "cannot write $dir/data/settings.txt"
}

# Runs a command in the background from the given folder, as a game is started from a shortcut:
# its output goes to <case>/stdout and <case>/stderr, its exit status lands in <case>/rc (whole
# once it exists). The command must be a program (env, setpriv, a script), not a shell function,
# so that GAME_PID is the process id of the game itself, which it execs into.
start_in_background() {  # case folder, folder to start from, command...
    local dir=$1 from=$2
    shift 2
    mkdir -p "$dir" && rm -f "$dir/rc" "$dir/rc.part" "$dir/pid" || die "cannot prepare $dir"
    (
        cd "$from" || exit 1
        "$@" >"$dir/stdout" 2>"$dir/stderr" &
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

# Waits until a process works in <folder> (its /proc cwd link); prints the folder it found last.
wait_cwd() {  # pid folder [seconds]
    local cwd="" deadline=$((SECONDS + ${3:-10}))
    while [ $SECONDS -lt $deadline ]; do
        cwd=$(readlink "/proc/$1/cwd" 2>/dev/null || true)
        [ "$cwd" = "$2" ] && break
        sleep 0.1
    done
    echo "$cwd"
}

# Waits for the game started by start_in_background to end by itself; prints its exit status, or
# "none" (and stops it) when it is still running after the deadline.
wait_game_end() {  # [seconds]
    local deadline=$((SECONDS + ${1:-20}))
    while [ ! -e "$GAME_DIR/rc" ] && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if [ ! -e "$GAME_DIR/rc" ]; then
        stop_game
        echo none
        return 1
    fi
    GAME_PID=""
    cat "$GAME_DIR/rc"
}

# Runs the game of a layout (make_layout) from <case>/game, on the X server whatever the caller's
# environment says (the unit tests use dummy), sound through SDL's dummy driver as in every test.
start_game() {  # case folder
    start_in_background "$1" "$1/game" env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./vorrel28
}

stop_game() {
    if [ -n "${GAME_PID:-}" ] && [ ! -e "$GAME_DIR/rc" ]; then
        kill -KILL "$GAME_PID" 2>/dev/null
        local deadline=$((SECONDS + 10))
        while [ ! -e "$GAME_DIR/rc" ] && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    fi
    GAME_PID=""
}

# Waits for the game's window (its caption is matched exactly); sets WIN. SDL may replace its
# first window by another one right after showing it, so a window counts once it has stayed.
wait_window() {
    local timeout=${1:-60} deadline=$((SECONDS + ${1:-60})) seen=""
    WIN=""
    while [ $SECONDS -lt $deadline ]; do
        WIN=$(xdotool search --onlyvisible --name '^vorrel 28$' 2>/dev/null | tail -n 1)
        if [ -n "$WIN" ] && [ "$WIN" = "$seen" ] && xdotool getwindowgeometry "$WIN" >/dev/null 2>&1; then
            return 0
        fi
        seen=$WIN
        if [ -e "$GAME_DIR/rc" ]; then
            die "the game ended with status $(cat "$GAME_DIR/rc") before showing its window; stderr: $(cat "$GAME_DIR/stderr")"
        fi
        sleep 0.2
    done
    die "no window named \"vorrel 28\" within ${timeout}s; stderr: $(cat "$GAME_DIR/stderr")"
}

# Keyboard focus follows the pointer when there is no window manager: keep it over the window.
press() {
    xdotool mousemove --window "$WIN" 500 5 || fail "xdotool mousemove failed"
    xdotool key "$@" || fail "xdotool key $* failed"
}

click_at() {
    xdotool mousemove --window "$WIN" "$1" "$2" click 1 || fail "xdotool click at $1,$2 failed"
}

# Grabs the window (or a region "WxH+X+Y" of it) to a file.
shot() {
    local file=$1 region=${2:-}
    if [ -n "$region" ]; then
        import -window "$WIN" -crop "$region" +repage "$file" 2>/dev/null
    else
        import -window "$WIN" "$file" 2>/dev/null
    fi
}

region_hash() {
    import -window "$WIN" -crop "$1" +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# "r,g,b" of one pixel of a grabbed image.
pixel() {
    local f=$1 x=$2 y=$3
    convert "$f" -format "%[fx:round(255*p{$x,$y}.r)],%[fx:round(255*p{$x,$y}.g)],%[fx:round(255*p{$x,$y}.b)]" info:
}

# Waits until the region's pixels differ from the given hash; prints the new hash.
wait_region_change() {
    local region=$1 before=$2 timeout=$3 what=$4 deadline=$((SECONDS + $3)) now
    while [ $SECONDS -lt $deadline ]; do
        now=$(region_hash "$region")
        if [ -n "$now" ] && [ "$now" != "$before" ]; then
            echo "$now"
            return 0
        fi
        game_alive || return 1
        sleep 0.2
    done
    fail "$what: region $region did not change within ${timeout}s"
    return 1
}

# Waits until the region's pixels have the given hash.
wait_region_is() {
    local region=$1 want=$2 timeout=$3 what=$4 deadline=$((SECONDS + $3))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(region_hash "$region")" = "$want" ] && return 0
        game_alive || return 1
        sleep 0.2
    done
    fail "$what: region $region does not show what it should within ${timeout}s"
    return 1
}

# The region's hash once two grabs in a row agree, so that a frame caught half-drawn is not
# taken for the screen. A region that never settles within the timeout (default 30 s) is a
# failure, not a picture: it prints nothing and returns 1, and the caller says what it waited for.
settled_hash() {
    local region=$1 deadline=$((SECONDS + ${2:-30})) last now
    last=$(region_hash "$region")
    while [ $SECONDS -lt $deadline ]; do
        sleep 0.1
        now=$(region_hash "$region")
        if [ -n "$now" ] && [ "$now" = "$last" ]; then
            echo "$now"
            return 0
        fi
        last=$now
    done
    echo "FAIL: region $region still changing after ${2:-30}s" >&2
    return 1
}

# Waits until one pixel has the given colour.
wait_pixel() {
    local x=$1 y=$2 want=$3 timeout=$4 what=$5 deadline=$((SECONDS + $4)) got=""
    while [ $SECONDS -lt $deadline ]; do
        shot "$E2E_TMP/pixel.png" "1x1+$x+$y"
        got=$(pixel "$E2E_TMP/pixel.png" 0 0 2>/dev/null)
        [ "$got" = "$want" ] && return 0
        game_alive || return 1
        sleep 0.2
    done
    fail "$what: pixel ($x,$y) is ($got), expected ($want) within ${timeout}s"
    return 1
}

# Waits until the game sleeps waiting for events in five looks in a row, 0.1 s apart: whatever it
# had been sent is handled by then. A loaded machine only makes this take longer, where a fixed
# sleep before a check that something did not happen would let it pass too early.
wait_game_quiet() {
    local what=$1 deadline=$((SECONDS + ${2:-30})) quiet=0 state
    while [ $SECONDS -lt $deadline ]; do
        game_alive || return 1
        state=$(awk '{ print $3 }' "/proc/$GAME_PID/stat" 2>/dev/null)
        if [ "$state" = S ]; then quiet=$((quiet + 1)); else quiet=0; fi
        [ $quiet -ge 5 ] && return 0
        sleep 0.1
    done
    fail "$what: the game never went quiet within ${2:-30}s"
    return 1
}

game_alive() {
    if [ -e "$GAME_DIR/rc" ]; then
        fail "the game ended with status $(cat "$GAME_DIR/rc"); stderr: $(cat "$GAME_DIR/stderr")"
        return 1
    fi
    return 0
}

# The bounding box "WxH+X+Y" of the bright (text) pixels in a region of the window.
ink_box() {
    import -window "$WIN" -crop "$1" +repage png:- 2>/dev/null |
        convert png:- -colorspace gray -threshold 50% -format '%@' info: 2>/dev/null
}

# The menu's ">" arrow: the bounding box of the bright pixels in the strip left of the entries
# (the arrow sits at x = 400, the entries' tops at 400 + (i - 1) * L), above the message line
# under the entries. Prints the box's top relative to y = 330, or "none".
arrow_top() {
    local box
    box=$(ink_box 40x250+380+330)
    # A window not drawn yet gives an empty box ("0x0+..."); the glyph is a few pixels each way.
    if [[ $box =~ ^([0-9]+)x([0-9]+)\+[0-9]+\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -ge 4 ] &&
        [ "${BASH_REMATCH[2]}" -ge 4 ] && [ "${BASH_REMATCH[2]}" -le 40 ]; then
        echo "${BASH_REMATCH[3]}"
    else
        echo none
    fi
}

# Waits for the window and the menu on it; sets WIN and TOP0, the arrow's top at the entry
# it stands on.
wait_menu() {
    local deadline=$((SECONDS + ${1:-60}))
    wait_window "${1:-60}"
    TOP0=none
    while [ $SECONDS -lt $deadline ]; do
        TOP0=$(arrow_top)
        [ "$TOP0" != none ] && return 0
        game_alive || return 1
        xdotool getwindowgeometry "$WIN" >/dev/null 2>&1 || wait_window 10
        sleep 0.2
    done
    fail "no menu arrow within ${1:-60}s"
    return 1
}

# Waits for the arrow to stand at a given top; prints nothing.
wait_arrow() {
    local want=$1 timeout=$2 what=$3 deadline=$((SECONDS + $2)) got=""
    while [ $SECONDS -lt $deadline ]; do
        got=$(arrow_top)
        [ "$got" = "$want" ] && return 0
        game_alive || return 1
        sleep 0.2
    done
    fail "$what: arrow top at $got, expected $want within ${timeout}s"
    return 1
}

# Asks the window to close as a window manager would, then waits for the process to end.
# Prints the exit status.
close_and_wait() {
    local timeout=${1:-60} deadline=$((SECONDS + ${1:-60}))
    "$E2E_PYTHON" "$E2E_DIR/close_window.py" "$WIN" || fail "close_window.py failed"
    while [ ! -e "$GAME_DIR/rc" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    if [ ! -e "$GAME_DIR/rc" ]; then
        fail "the game did not end within ${timeout}s of the close request"
        stop_game
        echo none
        return 1
    fi
    GAME_PID=""
    cat "$GAME_DIR/rc"
}

# A sanitizer build reports to stderr; any such report fails the case.
check_no_sanitizer_report() {
    if grep -qE 'Sanitizer|runtime error:|LeakSanitizer' "$1"; then
        fail "sanitizer report in $1:"
        sed 's/^/    /' "$1" >&2
    fi
}
