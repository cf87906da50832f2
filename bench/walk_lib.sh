# Sourced by the walk benchmarks: kelpfind driven in tmux as a user drives it, and the
# other tools timed beside it, with their CPU time and peak memory.
. "$(dirname "${BASH_SOURCE[0]}")/bench_lib.sh"

# kelpfind_once BIN ROOT MODE [STATS [SHELL-PREFIX]]: milliseconds of one kelpfind search
# for $name over drive C: = ROOT, from Enter to the last screen, timed by key_ms (one tmux
# control client sends the Enter and reads the pane's output as it comes, up to the first
# "No Files Found"), so that no process start or polling of the screen adds to it; the
# other tools are timed by the shell around their process. MODE cold drops the caches
# just before Enter. With STATS, the run's CPU ms (user + system) and peak resident KB go
# there as "cpu rss"; SHELL-PREFIX runs before kelpfind in the pane (an `ulimit -n`).
kelpfind_once() {
    local bin="$1" root="$2" mode="$3" stats="${4:-}" prefix="${5:-}"
    local ms timing command
    timing="$(mktemp /tmp/kelp-walk-time.XXXXXX)"
    command="exec /usr/bin/time -f '%U %S %M' -o '$timing' '$bin'"
    [ -n "$prefix" ] && command="$prefix; $command"
    start_pane race "$command" "KELP_DRIVES=C=$root" KELP_MOUSE=0
    wait_pane race "Filename to find" 120 || return 1
    tm send-keys -t race Down
    tm send-keys -t race -l "$name"
    sleep 0.2
    local hook=""
    [ "$mode" = cold ] && hook=drop_caches
    ms="$(key_ms race "No Files Found" "$hook")" ||
        { echo "walk bench: the search never ended" >&2; return 1; }
    # A key for the message, Esc to leave: the timing is written when kelpfind ends.
    tm send-keys -t race Space
    sleep 0.1
    tm send-keys -t race Escape
    local i
    for ((i = 0; i < 500; i++)); do
        [ -s "$timing" ] && break
        sleep 0.01
    done
    if [ -n "$stats" ]; then
        awk '{ printf "%d %d\n", ($1 + $2) * 1000, $3 }' "$timing" >"$stats"
    fi
    tm kill-server 2>/dev/null || true
    rm -f "$timing"
    echo "$ms"
}

# tool_once MODE [STATS] -- COMMAND...: milliseconds of one run of a command line, its
# output thrown away; with STATS, its CPU ms and peak resident KB as for kelpfind_once.
tool_once() {
    local mode="$1" stats="" start end timing
    shift
    if [ "$1" != -- ]; then stats="$1"; shift; fi
    shift
    timing="$(mktemp /tmp/kelp-walk-time.XXXXXX)"
    [ "$mode" = cold ] && drop_caches
    start="$(now_ms)"
    /usr/bin/time -f '%U %S %M' -o "$timing" "$@" >/dev/null 2>&1 || true
    end="$(now_ms)"
    if [ -n "$stats" ]; then
        awk '{ printf "%d %d\n", ($1 + $2) * 1000, $3 }' "$timing" >"$stats"
    fi
    rm -f "$timing"
    echo $((end - start))
}

# require_tools: tmux, bfs and fd-find, installed with apt-get when running as root.
require_tools() {
    local missing=()
    command -v tmux >/dev/null || missing+=(tmux)
    command -v bfs >/dev/null || missing+=(bfs)
    command -v fdfind >/dev/null || missing+=(fd-find)
    [ -x /usr/bin/time ] || missing+=(time)
    [ ${#missing[@]} -eq 0 ] && return
    if [ "$(id -u)" -eq 0 ]; then
        apt-get install -y "${missing[@]}" >/dev/null
    else
        echo "$(basename "$0"): run: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
}
