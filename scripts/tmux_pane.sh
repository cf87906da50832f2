# Sourced by the benchmark and screenshot scripts: a tmux server on a socket of its own,
# gone when the script ends (a script with an EXIT trap of its own calls tmux_cleanup in
# it), and a way to start one command in a detached 80x25 session of it.
sock="kelp-$(basename "$0" .sh)-$$"
tm() { tmux -L "$sock" "$@"; }
tmux_cleanup() {
    tm kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
}
trap tmux_cleanup EXIT

# start_pane SESSION COMMAND [VAR=VALUE ...]: COMMAND in a fresh session, TERM=tmux-256color,
# a UTF-8 locale and the given variables in its environment.
start_pane() {
    local session="$1" command="$2" variable
    shift 2
    local environment=(-e LC_ALL=C.UTF-8)
    for variable in "$@"; do environment+=(-e "$variable"); done
    tm -f /dev/null start-server \; set-option -g default-terminal tmux-256color \; \
        set-option -g status off \; \
        new-session -d -s "$session" -x 80 -y 25 "${environment[@]}" "$command"
}

# wait_pane SESSION TEXT SECONDS: waits until the pane shows TEXT (a fixed string), at most
# SECONDS; says so on stderr and fails when it never does.
wait_pane() {
    local session="$1" text="$2" seconds="$3" i
    for ((i = 0; i < seconds * 100; i++)); do
        tm capture-pane -p -t "$session" 2>/dev/null | grep -qF "$text" && return 0
        sleep 0.01
    done
    echo "$(basename "$0"): the screen never showed '$text'" >&2
    return 1
}
