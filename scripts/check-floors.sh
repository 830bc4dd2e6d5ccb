#!/usr/bin/env bash
# Checks that the build stays acyclic: the subsystem folders form floors in the order of
# GRAVIK_SUBSYSTEM_FOLDERS in the top CMakeLists.txt (lowest first). Code in a folder, and its tests and
# benchmarks, include only headers of its own folder and of folders listed before it, and a folder's
# library links (DEPENDS) only libraries of folders listed before it. Prints each offence; exit 1 when
# there is one.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root" || exit 2

mapfile -t floors < <(sed -n '/^set(GRAVIK_SUBSYSTEM_FOLDERS/,/)/p' CMakeLists.txt \
    | sed -e 's/set(GRAVIK_SUBSYSTEM_FOLDERS//' -e 's/)//' | tr -s ' \t' '\n' | sed '/^$/d')
((${#floors[@]})) || { echo "check-floors: no GRAVIK_SUBSYSTEM_FOLDERS list found"; exit 2; }

declare -A floorOf
for i in "${!floors[@]}"; do floorOf[${floors[$i]}]=$i; done

# The subsystem folder a path inside the tree belongs to ("effects/dynamics/X.h" -> effects/dynamics).
folder_of() {
    local path="$1" best=""
    for f in "${floors[@]}"; do
        [[ "$path" == "$f/"* && ${#f} -gt ${#best} ]] && best="$f"
    done
    printf '%s' "$best"
}

failures=0
report() { echo "$1"; failures=$((failures + 1)); }

check_tree() { # <prefix> : sources under <prefix><folder>/ may include <folder> and lower
    local prefix="$1"
    while IFS= read -r -d '' file; do
        local rel="${file#./}" own
        own="$(folder_of "${rel#"$prefix"}")"
        [[ -n "$own" ]] || continue
        local ownFloor=${floorOf[$own]}
        while IFS= read -r included; do
            local target="${included#tests/}"
            target="${target#bench/}"
            [[ "$included" == tests/support/* || "$included" == bench/support/* ]] && continue
            local other
            other="$(folder_of "$target")"
            [[ -n "$other" && "$other" != "$own" ]] || continue
            if ((${floorOf[$other]} > ownFloor)); then
                report "$rel includes \"$included\": $other is above $own"
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "./$prefix" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null)
}

check_tree ""
check_tree "tests/"
check_tree "bench/"

# Library links: gravik_<folder> names in a folder's DEPENDS must belong to lower floors.
for folder in "${floors[@]}"; do
    cml="$folder/CMakeLists.txt"
    [[ -f "$cml" ]] || continue
    ownFloor=${floorOf[$folder]}
    for lib in $(grep -o 'DEPENDS[^)]*' "$cml" | tr -s ' ' '\n' | grep '^gravik_' || true); do
        for other in "${floors[@]}"; do
            [[ "gravik_${other//\//_}" == "$lib" ]] || continue
            ((${floorOf[$other]} < ownFloor)) || report "$cml links $lib: $other is not below $folder"
        done
    done
done

((failures == 0)) && echo "check-floors: ${#floors[@]} floors, every include and link points down"
((failures == 0))
