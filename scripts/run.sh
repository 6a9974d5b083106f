#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and starts it from its program folder; arguments are
# passed on.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
exec "${OT_BUILD_DIR:-$root/build}/bin/ostrel-tarvex-cli" "$@"
