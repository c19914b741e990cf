#!/usr/bin/env bash
# The layer check must name a file and line that include above their floor, let a door
# through, and pass a tree that keeps to its floors.
set -u
script=$1
table=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cmake" "$tree/scripts" "$tree/model" "$tree/canvas" "$tree/document/commands/keys"
cp "$table" "$tree/cmake/layers.txt"
printf '#include "model/timeline.h"\n' > "$tree/canvas/item.cpp"
printf '#include "model/object.h"\n' > "$tree/document/commands/keys/key.cpp"
printf '#include "canvas/item.h"\n' > "$tree/model/kelvanesettings.cpp"
"$script" "$tree" >/dev/null || { echo "a clean tree was refused"; exit 1; }

printf '#include <QString>\n#include "document/commands/keys/key.h"\n' > "$tree/model/timeline.cpp"
out=$("$script" "$tree") && { echo "an include of a command from the model passed"; exit 1; }
[[ "$out" == *"model/timeline.cpp:2:"* ]] || { echo "the refusal did not name the line: $out"; exit 1; }
echo "layer check self-test passed"
