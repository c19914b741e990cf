#!/usr/bin/env bash
# The layer check must pass a tree that keeps to its floors, and refuse each planted
# fault on its own, naming the file and line (or the folder) at fault once.
set -u
script=$1
table=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0

# A clean tree: every include form, each within its floor.
reset_tree() {
    rm -rf "$tree"/*
    mkdir -p "$tree/cmake" "$tree/model" "$tree/canvas" "$tree/app" "$tree/export" \
             "$tree/document/commands/keys" "$tree/document/pictures" "$tree/tests/model"
    cp "$table" "$tree/cmake/layers.txt"
    printf '#include "model/timeline.h"\n#include <model/object.h>\n' > "$tree/canvas/item.cpp"
    printf '#include "../model/object.h"\n#include "item.h"\n' > "$tree/canvas/item.h"
    printf '#include "model/object.h"\n' > "$tree/document/commands/keys/key.cpp"
    printf '#include <QWidget>\n#include "canvas/item.h"\n' > "$tree/export/exporter.cpp"
    printf '#include "app/window.h"\n' > "$tree/tests/model/tst_thing.cpp"
    printf '#include <QString>\n#include "timeline.h"\n' > "$tree/model/object.cpp"
    # The picture readers: from document/, and to their siblings, document/ and the model.
    printf '#include "document/pictures/reader.h"\n' > "$tree/document/file.cpp"
    printf '#include "document/pictures/header.h"\n#include "header.h"\n#include "document/gate.h"\n#include "model/object.h"\n' \
        > "$tree/document/pictures/reader.cpp"
    touch "$tree/model/timeline.h" "$tree/model/object.h" "$tree/app/window.h" "$tree/document/gate.h" \
          "$tree/document/pictures/header.h" "$tree/document/pictures/reader.h"
}

# expect_refusal <what> <text the refusal must hold, on one line of the output only>
expect_refusal() {
    local out
    if out=$("$script" "$tree"); then
        echo "FAIL: $1 passed"; failed=1
    elif [[ "$out" != *"$2"* ]]; then
        echo "FAIL: $1 was refused without naming \"$2\": $out"; failed=1
    elif (( $(grep -cF -- "$2" <<< "$out") != 1 )); then
        echo "FAIL: $1 was refused more than once: $out"; failed=1
    fi
    reset_tree
}

reset_tree
"$script" "$tree" >/dev/null || { echo "FAIL: a clean tree was refused: $("$script" "$tree")"; exit 1; }

printf '#include <QString>\n#include "document/commands/keys/key.h"\n' > "$tree/model/timeline.cpp"
expect_refusal "a command included from the model" "model/timeline.cpp:2:"

# document/ holds two floors, the data floor and the commands floor above it.
printf '#include "model/object.h"\n#include "canvas/item.h"\n' > "$tree/document/commands/keys/key.cpp"
expect_refusal "an editor file included from a command" "document/commands/keys/key.cpp:2:"

# The picture readers sit on the data floor, below the commands and the editor.
printf '#include "model/object.h"\n#include "document/commands/keys/key.h"\n' > "$tree/document/pictures/reader.cpp"
expect_refusal "a command included from a picture reader" "document/pictures/reader.cpp:2:"

printf '#include "header.h"\n#include "../../canvas/item.h"\n' > "$tree/document/pictures/reader.cpp"
expect_refusal "a \"../../canvas/...\" include in a picture reader" "document/pictures/reader.cpp:2: includes \"canvas/item.h\""

printf '#include "canvas/item.h"\n#include "app/window.h"\n' > "$tree/export/exporter.cpp"
expect_refusal "an export file including app/" "export/exporter.cpp:2:"

printf '#include <QObject>\n#include <canvas/item.h>\n' > "$tree/model/object.h"
expect_refusal "a <canvas/...> include in the model" "model/object.h:2:"

printf '#include "model/timeline.h"\n#include "../app/window.h"\n' > "$tree/canvas/item.cpp"
expect_refusal "a \"../app/...\" include" "canvas/item.cpp:2: includes \"app/window.h\""

mkdir -p "$tree/render/gl"
printf '#include "model/object.h"\n' > "$tree/render/gl/pass.cpp"
expect_refusal "a folder of sources with no row" "render/"

(( failed )) && exit 1
echo "layer check self-test passed"
