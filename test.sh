#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
wurzel="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$wurzel/scripts/bereiten.sh"
cd "$wurzel/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
