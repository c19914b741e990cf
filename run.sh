#!/usr/bin/env bash
# Installs what is missing, builds a release build into build/ and starts the editor.
#   ./run.sh [project.kelx]
set -eu
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target kelvane
exec ./build/kelvane "$@"
