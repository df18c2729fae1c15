#!/usr/bin/env bash
# Checks the include graph of src/ against the layers of the code:
#   core (archive, analysis, app)  includes no window folder;
#   ui/basis (the base)            includes the core and itself;
#   ui/<tab> (einrichtung, ablauf, pruefen, protokoll)
#                                  includes the core, the base and itself;
#   ui/rahmen (the frame)          may include every folder.
# Every folder under src/ui must be one of these. Prints each include that
# breaks a rule and ends with status 1 when there is one.
# Usage: schichten.sh [source folder], by default src beside this script.
set -euo pipefail
quellen="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}"
[ -d "$quellen" ] || { echo "no source folder: $quellen" >&2; exit 2; }

kern="archive analysis app"
reiter="einrichtung ablauf pruefen protokoll"

# The folders a file in folder $1 (relative to src) may include.
erlaubt() {
    case "$1" in
        archive | analysis | app) echo "$kern" ;;
        ui/basis) echo "$kern ui/basis" ;;
        ui/rahmen) echo "*" ;;
        ui/*)
            local name="${1#ui/}"
            for r in $reiter; do
                if [ "$r" = "$name" ]; then
                    echo "$kern ui/basis ui/$name"
                    return
                fi
            done
            echo "-" ;;
        *) echo "*" ;;
    esac
}

fehler=0
while IFS= read -r -d '' datei; do
    rel="${datei#"$quellen"/}"
    ordner="$(dirname "$rel")"
    regel="$(erlaubt "$ordner")"
    if [ "$regel" = "-" ]; then
        echo "$rel: folder $ordner is no layer (base, tab or frame)"
        fehler=1
        continue
    fi
    [ "$regel" = "*" ] && continue
    while IFS= read -r zeile; do
        nummer="${zeile%%:*}"
        ziel="$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$zeile")"
        zielordner="$(dirname "$ziel")"
        [ "$zielordner" = "." ] && continue # beside the file itself (moc output and the like)
        ok=0
        for o in $regel; do
            [ "$zielordner" = "$o" ] && ok=1
        done
        if [ $ok -eq 0 ]; then
            echo "$rel:$nummer: $ordner must not include \"$ziel\""
            fehler=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$datei" || true)
done < <(find "$quellen" -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if [ $fehler -ne 0 ]; then
    echo "The include graph breaks the layers (see above)."
    exit 1
fi
echo "Layers kept: core < base < tabs < frame."
