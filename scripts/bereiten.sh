#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the missing Debian packages
# listed in packages.txt, then configures and builds into build/.
set -euo pipefail
wurzel="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

fehlend=()
while read -r paket; do
    paket="${paket%%#*}"
    paket="${paket//[[:space:]]/}"
    [ -n "$paket" ] || continue
    if ! dpkg-query -W -f='${Status}' "$paket" 2>/dev/null | grep -q 'install ok installed'; then
        fehlend+=("$paket")
    fi
done < "$wurzel/packages.txt"

if [ ${#fehlend[@]} -gt 0 ]; then
    echo "Installing: ${fehlend[*]}"
    als_root=()
    [ "$(id -u)" -eq 0 ] || als_root=(sudo)
    "${als_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${als_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${fehlend[@]}"
fi

cmake -S "$wurzel" -B "$wurzel/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$wurzel/build" --parallel "$(nproc)"
