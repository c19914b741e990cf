#!/usr/bin/env bash
# Fails on every #include "folder/..." line that reaches above its file's floor, as
# cmake/layers.txt lays the floors out. Usage: checklayers.sh [source root]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
table=cmake/layers.txt

floors=()     # floor index -> name
patterns=()   # "index pattern" pairs
doors=" "
while IFS= read -r line; do
    line=${line%%#*}
    case "$line" in
        floor\ *:*)
            name=${line#floor }; name=${name%%:*}
            floors+=("$name")
            for p in ${line#*:}; do patterns+=("$(( ${#floors[@]} - 1 )) $p"); done ;;
        door:*)
            for p in ${line#*:}; do doors+="$p "; done ;;
    esac
done < "$table"

# Sets found to the floor of a path, by the longest matching pattern; -1 when none matches.
declare -A cache
floor_of() {
    local path=$1 best=-1 bestlen=-1 entry index pattern matched
    if [[ -n "${cache[$path]+x}" ]]; then found=${cache[$path]}; return; fi
    for entry in "${patterns[@]}"; do
        index=${entry%% *}; pattern=${entry#* }; matched=0
        case "$pattern" in
            \*/ui/) [[ "$path" == */ui/* ]] && matched=1 ;;
            */) [[ "$path" == "$pattern"* ]] && matched=1 ;;
            *) [[ "$path" == "$pattern" ]] && matched=1 ;;
        esac
        if (( matched && ${#pattern} > bestlen )); then best=$index; bestlen=${#pattern}; fi
    done
    cache[$path]=$best
    found=$best
}

status=0
checked=0
while IFS= read -r file; do
    file=${file#./}
    floor_of "$file"; own=$found
    (( own < 0 )) && continue
    [[ "$doors" == *" $file "* ]] && continue
    lineno=0
    while IFS= read -r text; do
        lineno=$((lineno + 1))
        [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]+\"([^\"]+)\" ]] || continue
        target=${BASH_REMATCH[1]}
        checked=$((checked + 1))
        floor_of "$target"; theirs=$found
        if (( theirs > own )); then
            echo "$file:$lineno: includes \"$target\" (${floors[$theirs]}) from the ${floors[$own]} floor"
            status=1
        fi
    done < "$file"
done < <(find app model document canvas timeline panels variables mesh charmaps packing export \
              -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)

if (( status == 0 )); then
    echo "layers: $checked includes checked, none above its floor"
fi
exit $status
