#!/usr/bin/env bash
# Checks that the build stays acyclic: the subsystem folders form floors in the order of
# GRAVIK_SUBSYSTEM_FOLDERS in the top CMakeLists.txt (lowest first). Code in a folder, and its tests and
# benchmarks, include only headers of its own folder and of folders listed before it, and a folder's
# library links (DEPENDS) only libraries of folders listed before it. Prints each offence; exit 1 when
# there is one.
#
# One grep reads every include line and one awk program judges them all: a process per file or per
# include took minutes on a loaded machine.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root" || exit 2

mapfile -t floors < <(sed -n '/^set(GRAVIK_SUBSYSTEM_FOLDERS/,/)/p' CMakeLists.txt \
    | sed -e 's/set(GRAVIK_SUBSYSTEM_FOLDERS//' -e 's/)//' | tr -s ' \t' '\n' | sed '/^$/d')
((${#floors[@]})) || { echo "check-floors: no GRAVIK_SUBSYSTEM_FOLDERS list found"; exit 2; }

# The trees that hold code of a floor: the floors' top folders (each once), tests/ and bench/.
mapfile -t trees < <(printf '%s\n' "${floors[@]%%/*}" tests bench | sort -u)
existing=()
for tree in "${trees[@]}"; do [[ -d "$tree" ]] && existing+=("$tree"); done

# Lines "<file>:<text of the include line>", in a stable order; files that name nothing are left out.
includes() {
    ((${#existing[@]})) || return 0
    grep -rHE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
        -- "${existing[@]}" 2>/dev/null | LC_ALL=C sort -t: -k1,1 -s || true
}

# Library links: the DEPENDS lists of each floor's CMakeLists.txt, as lines "=<file>:<text>".
links() {
    local folder
    for folder in "${floors[@]}"; do
        [[ -f "$folder/CMakeLists.txt" ]] || continue
        grep -o 'DEPENDS[^)]*' "$folder/CMakeLists.txt" | sed "s|^|=$folder/CMakeLists.txt:|" || true
    done
}

{ includes; links; } | awk -v floorList="${floors[*]}" '
    BEGIN {
        count = split(floorList, floors, " ")
        for (i = 1; i <= count; ++i) {
            floorOf[floors[i]] = i
            libraryOf["gravik_" gensub_slash(floors[i])] = floors[i]
        }
    }
    function gensub_slash(name,    copy) { copy = name; gsub("/", "_", copy); return copy }

    # The subsystem folder a path inside the tree belongs to ("effects/dynamics/X.h" -> effects/dynamics).
    function folder_of(path,    i, best) {
        best = ""
        for (i = 1; i <= count; ++i)
            if (index(path, floors[i] "/") == 1 && length(floors[i]) > length(best))
                best = floors[i]
        return best
    }
    function report(message) { print message; ++failures }

    /^=/ { # a DEPENDS list: every gravik_<folder> it names must belong to a lower floor
        file = substr($0, 2, index($0, ":") - 2)
        folder = file
        sub("/CMakeLists.txt$", "", folder)
        n = split(substr($0, index($0, ":") + 1), words, /[ \t]+/)
        for (w = 1; w <= n; ++w)
            if ((words[w] in libraryOf) && floorOf[libraryOf[words[w]]] >= floorOf[folder])
                report(file " links " words[w] ": " libraryOf[words[w]] " is not below " folder)
        next
    }

    { # an include line of a source file
        file = substr($0, 1, index($0, ":") - 1)
        text = substr($0, index($0, ":") + 1)
        if (!match(text, /"[^"]*"/))
            next
        included = substr(text, RSTART + 1, RLENGTH - 2)

        # The tests and benchmarks of a folder stand on the floor of that folder.
        rel = file
        if (index(rel, "tests/") == 1)
            rel = substr(rel, 7)
        else if (index(rel, "bench/") == 1)
            rel = substr(rel, 7)
        own = folder_of(rel)
        if (own == "")
            next

        if (index(included, "tests/support/") == 1 || index(included, "bench/support/") == 1)
            next
        target = included
        if (index(target, "tests/") == 1)
            target = substr(target, 7)
        if (index(target, "bench/") == 1)
            target = substr(target, 7)
        other = folder_of(target)
        if (other != "" && other != own && floorOf[other] > floorOf[own])
            report(file " includes \"" included "\": " other " is above " own)
    }

    END {
        if (failures == 0)
            print "check-floors: " count " floors, every include and link points down"
        exit (failures == 0 ? 0 : 1)
    }'
