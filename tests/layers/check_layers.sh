#!/usr/bin/env bash
# Fails when a file of src/ includes a header of a layer above its own. Layers, lowest first:
# core, kit (the widget kit), state, data, services, ui, features, app. core and state include
# only themselves, kit only core, data neither kit nor widget headers; platform/win32 (Qt-free, below data) only itself and system headers, and of
# the rest only data, services and app reach it. audio, the module loaded on first use, links
# none of the layers, so it includes only itself and the header-only seams of services.
# usage: check_layers.sh <source root> [<QtWidgets include folder>]
set -euo pipefail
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
done | xargs -r awk -v widgets="$widget_headers" '
BEGIN {
    allowed["core"] = "core"
    allowed["kit"] = "core kit"
    allowed["state"] = "state"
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
}
FNR == 1 {
    split(FILENAME, parts, "/")
    layer = parts[2]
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
    if (top in allowed && index(header, "/") > 0) {
        if ((" " allowed[layer] " ") !~ (" " top " ")) {
            printf "%s:%d: the %s layer includes %s of the %s layer\n", FILENAME, FNR, layer, header, top
            bad = 1
        }
        next
    }
    if (layer == "data" && quote == "<" && (top == "QtWidgets" || header in widget)) {
        printf "%s:%d: data includes the widget header %s\n", FILENAME, FNR, header
        bad = 1
    }
    if (layer == "platform" && quote == "<" && header ~ /^(Q|qt)/) {
        printf "%s:%d: the Win32 layer includes the Qt header %s\n", FILENAME, FNR, header
        bad = 1
    }
}
END { exit bad }
'
