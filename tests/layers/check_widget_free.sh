#!/usr/bin/env bash
# Fails when what builds without widgets gets them: core, the container of state (not its
# widgets side), data, the development backend, the test kit's widget-free half and the suites of
# data and state. Every file of those is compiled with no QtWidgets include folder, as the build
# tree's compile commands show, so a widget header in one of them is a compile error there.
# With a folder of examples, each is compiled with data's own command instead, and fails when it
# does not compile: a file that includes a widget header (the kit's, or Qt's) fails, naming it.
# usage: check_widget_free.sh <build tree> <QtWidgets include folder> [<folder of examples>]
set -euo pipefail
build=$1
widgets_dir=$2
examples=${3:-}
commands=$build/compile_commands.json
if [ ! -f "$commands" ]; then
    echo "$commands: no compile commands (CMAKE_EXPORT_COMPILE_COMMANDS)" >&2
    exit 1
fi

# The objects of a target are under its folder of CMakeFiles; a suites' folder holds them all.
widget_free=(
    src/CMakeFiles/zp_core.dir/
    src/CMakeFiles/zp_state.dir/
    src/CMakeFiles/zp_data.dir/
    devserver/CMakeFiles/zp_devserver.dir/
    devserver/CMakeFiles/zorim-pelvar-devserver.dir/
    tests/support/CMakeFiles/zp_testkit.dir/
    tests/support/CMakeFiles/zp_testkit_backend.dir/
    tests/data/CMakeFiles/
    tests/state/CMakeFiles/
)

# One compile command a line, as the compiler is run (CMake writes each on a line of its own).
mapfile -t lines < <(sed -n 's/^[ \t]*"command": "\(.*\)",\{0,1\}$/\1/p' "$commands" |
    sed 's/\\"/"/g; s/\\\\/\\/g')

# The command that builds an object under `folder`, one per folder.
command_of() {
    local line
    for line in "${lines[@]}"; do
        case "$line" in *" -o $1"*)
            printf '%s\n' "$line"
            return 0
            ;;
        esac
    done
    return 1
}

if [ -z "$examples" ]; then
    bad=0
    for folder in "${widget_free[@]}"; do
        if ! command_of "$folder" >/dev/null; then
            echo "$folder: no compile command builds there: a target moved, update this list"
            bad=1
            continue
        fi
        for line in "${lines[@]}"; do
            case "$line" in *" -o $folder"*) ;; *) continue ;; esac
            case " $line " in
            *" -I$widgets_dir "* | *" -isystem $widgets_dir "* | *" -I $widgets_dir "*)
                object=${line##* -o }
                object=${object%% *}
                echo "$object: built with the widget include folder $widgets_dir"
                bad=1
                ;;
            esac
        done
    done
    exit $bad
fi

# Data's own flags, the object and source left out, with the example in their place.
data=$(command_of src/CMakeFiles/zp_data.dir/) || {
    echo "no compile command of zp_data in $commands" >&2
    exit 1
}
read -r -a flags <<<"$data"
compile=()
skip=0
for flag in "${flags[@]}"; do
    if [ "$skip" = 1 ]; then
        skip=0
        continue
    fi
    case "$flag" in
    -o | -c) skip=1 ;;
    *) compile+=("$flag") ;;
    esac
done

bad=0
cd "$examples"
while read -r example; do
    if ! output=$("${compile[@]}" -fsyntax-only "$example" 2>&1); then
        header=$(printf '%s\n' "$output" | sed -n 's/^.*fatal error: \([^:]*\): No such file.*$/\1/p' |
            head -n 1)
        if [ -n "$header" ]; then
            echo "$example: does not compile without widgets: $header"
        else
            echo "$example: does not compile with data's flags"
            printf '%s\n' "$output" | head -n 5 >&2
        fi
        bad=1
    fi
done < <(find src -type f -name '*.cpp' | sort)
exit $bad
