#!/usr/bin/env bash
# The run command's build output: nothing when ninja only checked that all was current, every
# line of real work otherwise, and the build's own status passed through by scripts/build.
set -euo pipefail
filter=$1

current=$'[0/2] Re-checking globbed directories...\n[1/13] Automatic MOC for target kx_gui\n[2/10] Automatic MOC for target kx_gui_tests\n[3/3] Automatic MOC and UIC for target kx_gui\nninja: no work to do.'
out=$(printf '%s\n' "$current" | "$filter")
if [ -n "$out" ]; then
    echo "a build with nothing to do printed: $out"
    exit 1
fi

work=$'[0/2] Re-checking globbed directories...\n[1/4] Automatic MOC and UIC for target kx_gui\n[2/4] Building CXX object CMakeFiles/kx_core.dir/app/Settings.cpp.o\n[3/4] Linking CXX static library libkx_core.a\nerror: something failed'
expected=$'[2/4] Building CXX object CMakeFiles/kx_core.dir/app/Settings.cpp.o\n[3/4] Linking CXX static library libkx_core.a\nerror: something failed'
out=$(printf '%s\n' "$work" | "$filter")
if [ "$out" != "$expected" ]; then
    echo "a build with work lost lines; got:"
    echo "$out"
    exit 1
fi
echo "ok"
