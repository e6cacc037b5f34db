#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that it holds exactly the expected programs,
# each executable and a copy of the program it names.
# Usage: install_layout.sh <cmake> <build dir> <path below the prefix>=<built file>...
set -euo pipefail
cmake=$1 build=$2
shift 2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

status=0
expected=()
for pair in "$@"; do
  name=${pair%%=*} built=${pair#*=}
  expected+=("$name")
  if [ ! -x "$prefix/$name" ]; then
    echo "missing or not executable: $name"; status=1
  elif ! cmp -s "$prefix/$name" "$built"; then
    echo "$name is not a copy of $built"; status=1
  fi
done
found=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$found" != "$wanted" ]; then
  echo "installed:"; echo "$found"; echo "expected:"; echo "$wanted"; status=1
fi
exit $status
