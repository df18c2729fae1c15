#!/usr/bin/env bash
# Installs what is missing, builds, and starts quillo with the given arguments.
set -euo pipefail
wurzel="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$wurzel/scripts/bereiten.sh"
exec "$wurzel/build/quillo" "$@"
