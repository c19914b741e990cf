#!/usr/bin/env bash
# Fails on every include of a project file that reaches above its file's floor, as
# cmake/layers.txt lays the floors out: "folder/...", <folder/...>, "../folder/..."
# and "name.h" beside the file all count. Fails too for a folder of sources that has
# no row in the table. Usage: checklayers.sh [source root]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
table=cmake/layers.txt

floors=()     # floor index -> name
patterns=()   # "index pattern" pairs
folders=()    # top folders the floors name, each once
outside=" "   # top folders of sources that are not built into the floors
while IFS= read -r line; do
    line=${line%%#*}
    case "$line" in
        floor\ *:*)
            name=${line#floor }; name=${name%%:*}
            floors+=("$name")
            for p in ${line#*:}; do
                patterns+=("$(( ${#floors[@]} - 1 )) $p")
                # Several floors may lie in one top folder (document/, document/commands/):
                # it is read once, so that each refusal is printed once.
                if [[ "$p" == */ && "$p" != \** && " ${folders[*]} " != *" ${p%%/*} "* ]]; then
                    folders+=("${p%%/*}")
                fi
            done ;;
        outside:*)
            for p in ${line#*:}; do outside+="${p%/} "; done ;;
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

# Sets resolved to a path with its "." and ".." parts folded away; empty when it
# climbs out of the root.
fold() {
    local part out=() IFS=/
    for part in $1; do
        case "$part" in
            ''|.) ;;
            ..) (( ${#out[@]} )) || { resolved=; return; }; unset 'out[${#out[@]}-1]' ;;
            *) out+=("$part") ;;
        esac
    done
    resolved="${out[*]}"
}

status=0
checked=0

# Every top folder holding sources has a row, as a floor or as outside the floors.
# Build trees (a CMakeCache.txt at their top) and hidden folders are not sources.
while IFS= read -r dir; do
    dir=${dir#./}
    [[ -e "$dir/CMakeCache.txt" || "$outside" == *" $dir "* ]] && continue
    [[ " ${folders[*]} " == *" $dir "* ]] && continue
    if [[ -n $(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' \) -print -quit) ]]; then
        echo "$dir/: a folder of sources with no row in $table"
        status=1
    fi
done < <(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' | sort)

existing=()
for dir in "${folders[@]}"; do [[ -d "$dir" ]] && existing+=("$dir"); done

files=()
while IFS= read -r file; do
    file=${file#./}
    floor_of "$file"
    if (( found < 0 )); then
        echo "$file: no floor in $table"
        status=1
    else
        files+=("$file")
    fi
done < <( (( ${#existing[@]} )) && find "${existing[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

# One grep reads every include line of every file: "file:line:text".
while IFS= read -r hit; do
    file=${hit%%:*}; rest=${hit#*:}; lineno=${rest%%:*}; text=${rest#*:}
    floor_of "$file"; own=$found
    here=${file%/*}
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        target=${BASH_REMATCH[1]}
        # Beside the file first, as the compiler looks, then from the root.
        if [[ "$target" == ../* || "$target" == ./* || -e "$here/$target" ]]; then
            fold "$here/$target"
        else
            fold "$target"
        fi
    elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        fold "${BASH_REMATCH[1]}"
    else
        continue
    fi
    target=$resolved
    [[ -n "$target" ]] || continue
    floor_of "$target"; theirs=$found
    (( theirs < 0 )) && continue
    checked=$((checked + 1))
    if (( theirs > own )); then
        echo "$file:$lineno: includes \"$target\" (${floors[$theirs]}) from the ${floors[$own]} floor"
        status=1
    fi
done < <( (( ${#files[@]} )) && grep -Hn -E '^[[:space:]]*#[[:space:]]*include' "${files[@]}")

if (( status == 0 )); then
    echo "layers: $checked includes checked, none above its floor"
fi
exit $status
