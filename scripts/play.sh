#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to the game's window.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing
configure_and_build -DVORREL_TESTS=OFF -DVORREL_BENCH=OFF
exec "$BUILD/vorrel28"
