# Sourced by the end-to-end scripts.

# `run_on_xvfb "$0" "$@"` runs the calling script again on a virtual X display
# of its own, at 96 dots per inch and without Qt's scaling, so the window is
# laid out as on an operator's screen.
run_on_xvfb() {
  if [ -z "${LCR_E2E_ON_XVFB:-}" ]; then
    # A server number of its own makes parallel runs less likely to race for one.
    exec env LCR_E2E_ON_XVFB=1 xvfb-run -a -n $((100 + $$ % 800)) \
      -s "-screen 0 1280x800x24 -dpi 96" bash "$@"
  fi
  export QT_QPA_PLATFORM=xcb
  unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING
}

# `photograph_window WINDOW SHOT [WIDTH HEIGHT]` writes a picture of the
# window to SHOT and sets `width`, `height` and `colours`; the window must be
# WIDTH x HEIGHT (the main window's 777 x 348 unless given). The first frames
# may still be blank: pictures are taken until one shows a layout. `fail` is
# the caller's.
photograph_window() {
  local window=$1 shot=$2 want_width=${3:-777} want_height=${4:-348}
  for _ in $(seq 1 40); do
    import -window "$window" "$shot" 2>/dev/null || true
    if [ -s "$shot" ]; then
      read -r width height colours < <(identify -format '%w %h %k\n' "$shot")
      [ "$colours" -ge 16 ] && break
    fi
    sleep 0.25
  done
  [ -s "$shot" ] || fail "could not photograph window $window"
  [ "$width" -eq "$want_width" ] && [ "$height" -eq "$want_height" ] ||
    fail "window is ${width}x${height}, not ${want_width}x${want_height}"
  [ "$colours" -ge 16 ] || fail "the picture has only $colours colours"
}

# `keep_picture SHOT PICTURE DOCS_PICTURE`: the picture goes to PICTURE, and
# replaces DOCS_PICTURE (when given) only with LCR_UPDATE_DOCS=1.
keep_picture() {
  local shot=$1 picture=$2 docs_picture=$3
  mkdir -p "$(dirname "$picture")"
  cp "$shot" "$picture"
  if [ "${LCR_UPDATE_DOCS:-}" = 1 ] && [ -n "$docs_picture" ]; then
    mkdir -p "$(dirname "$docs_picture")"
    cp "$shot" "$docs_picture"
    echo "updated $docs_picture"
  fi
}

# `use_scratch_bin_folder PROGRAM SIMULATOR` makes `$work`, a scratch bin
# folder holding copies of both programs (so that Set.ini, ports/ and log/ are
# its own), and at exit stops the processes whose ids are in `$pid` and
# `$sim_pid` and removes the folder.
use_scratch_bin_folder() {
  work=$(mktemp -d)
  pid=
  sim_pid=
  trap remove_scratch_bin_folder EXIT
  cp "$1" "$work/lcrdesk"
  cp "$2" "$work/lcrdesk-sim"
}

remove_scratch_bin_folder() {
  stop "$pid"
  stop "$sim_pid"
  rm -rf "$work"
}

# `stop PID` ends the process if it still runs (an empty PID is none).
stop() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}

# `wait_until TENTHS COMMAND...` runs COMMAND every 0.1 s until it succeeds,
# for up to TENTHS tenths of a second; its status is that of the last try.
wait_until() {
  local tenths=$1
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
