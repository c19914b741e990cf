#!/usr/bin/env bash
# Installs what is missing, builds a release build into build/ and starts the editor.
#   ./run.sh [project.kelx]
set -eu
# A project named relative to the caller's folder is found from there.
args=()
for arg in "$@"; do
    if [[ "$arg" != /* && "$arg" != -* && ( -e "$arg" || "$arg" == *.kel[xj] ) ]]; then
        arg="$PWD/$arg"
    fi
    args+=("$arg")
done
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target kelvane
exec ./build/kelvane ${args[@]+"${args[@]}"}
