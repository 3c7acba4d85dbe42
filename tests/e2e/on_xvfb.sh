# Sourced by the end-to-end scripts: `run_on_xvfb "$0" "$@"` runs the calling
# script again on a virtual X display of its own, at 96 dots per inch and
# without Qt's scaling, so the window is laid out as on an operator's screen.
run_on_xvfb() {
  if [ -z "${LCR_E2E_ON_XVFB:-}" ]; then
    # A server number of its own makes parallel runs less likely to race for one.
    exec env LCR_E2E_ON_XVFB=1 xvfb-run -a -n $((100 + $$ % 800)) \
      -s "-screen 0 1280x800x24 -dpi 96" bash "$@"
  fi
  export QT_QPA_PLATFORM=xcb
  unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING
}
