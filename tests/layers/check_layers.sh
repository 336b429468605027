#!/usr/bin/env bash
# Fails when a file of src/ includes a header of a layer above its own. Layers, lowest first:
# core, kit (the widget kit), state, data, services, ui, features, app. core includes only itself,
# kit only core, state only core (its async kit) and itself, data neither kit nor widget headers;
# platform/win32 (Qt-free, below data) only itself and system headers, and of the rest only data,
# services and app reach it. audio, the module loaded on first use, links none of the layers, so it
# includes only itself and the header-only seams of services.
# An include is read as the compiler finds it: a quoted one beside the file first, then from src/,
# so "../features/x.h" and <features/x.h> are what they name. A file of a folder of src/ not in
# the table, an include into one and an include of a file outside src/ fail too.
# usage: check_layers.sh <source root> [<QtWidgets include folder>]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
cd "$1"
widgets_dir=${2:-}

# The widget headers data must not include: every name in QtWidgets' include folder.
widget_headers=""
if [ -n "$widgets_dir" ] && [ -d "$widgets_dir" ]; then
    widget_headers=$(ls "$widgets_dir" | tr '\n' ' ')
fi

git ls-files --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.h' 'src/*.inc' |
    sort -u | while read -r file; do
    [ -f "$file" ] && printf '%s\n' "$file"
done | xargs -r awk -v widgets="$widget_headers" "$normalPath"'
BEGIN {
    allowed["core"] = "core"
    allowed["kit"] = "core kit"
    allowed["state"] = "core state"
    allowed["data"] = "core state data platform"
    allowed["services"] = "core kit state data services platform"
    allowed["ui"] = "core kit state data services ui"
    allowed["features"] = "core kit state data services ui features"
    allowed["app"] = "core kit state data services ui features app platform"
    allowed["platform"] = "platform"
    allowed["audio"] = "services audio"
    n = split(widgets, names, " ")
    for (i = 1; i <= n; i++) widget[names[i]] = 1
    bad = 0
    for (i = 1; i < ARGC; i++) {
        exists[ARGV[i]] = 1
        if (split(ARGV[i], parts, "/") > 2) folder[parts[2]] = 1
    }
}
# The file of the tree an include names, from the root; empty for a system or Qt header. A name
# of a folder of src/ that is made by the build (core/build_settings.h) belongs to that folder.
function resolve(file, quote, header,    dir, top) {
    dir = file
    sub(/\/[^\/]*$/, "", dir)
    if (quote == "\"" && (normal(dir "/" header) in exists || header ~ /^\.\.?\//))
        return normal(dir "/" header)
    if (normal("src/" header) in exists || header ~ /(^|\/)\.\.(\/|$)/) return normal("src/" header)
    top = header
    sub(/\/.*$/, "", top)
    if (index(header, "/") > 0 && (top in folder || top in allowed)) return "src/" header
    return ""
}
FNR == 1 {
    split(FILENAME, parts, "/")
    layer = parts[2]
    if (!(layer in allowed)) {
        printf "%s: the %s folder is not in the layer table\n", FILENAME, layer
        bad = 1
    }
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    line = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    quote = substr(line, 1, 1)
    header = substr(line, 2)
    sub(/[>"].*$/, "", header)
    top = header
    sub(/\/.*$/, "", top)
    if (!(layer in allowed)) next
    found = resolve(FILENAME, quote, header)
    if (found != "" && found !~ /^src\//) {
        printf "%s:%d: the %s layer includes %s, which is outside src\n", FILENAME, FNR, layer, found
        bad = 1
        next
    }
    if (found != "") {
        header = substr(found, 5)
        top = header
        sub(/\/.*$/, "", top)
        if (!(top in allowed) || index(header, "/") == 0) {
            printf "%s:%d: the %s layer includes %s, of a folder not in the layer table\n", FILENAME,
                   FNR, layer, header
            bad = 1
        } else if ((" " allowed[layer] " ") !~ (" " top " ")) {
            printf "%s:%d: the %s layer includes %s of the %s layer\n", FILENAME, FNR, layer, header, top
            bad = 1
        }
        next
    }
    if (layer == "data" && (top == "QtWidgets" || header in widget)) {
        printf "%s:%d: data includes the widget header %s\n", FILENAME, FNR, header
        bad = 1
    }
    if (layer == "platform" && header ~ /^(Q|qt)/) {
        printf "%s:%d: the Win32 layer includes the Qt header %s\n", FILENAME, FNR, header
        bad = 1
    }
}
END { exit bad }
'
