# Sourced by the whole-program benchmarks: checks that the build folder holds
# the programs a benchmark runs and that /usr/bin/time, which measures them,
# is installed.
require_programs() {  # build folder, program names
  local build=$1 name
  shift
  for name in "$@"; do
    [[ -x $build/$name ]] || { echo "missing $build/$name: build first (cmake --build $build)" >&2; exit 1; }
  done
  [[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
}
