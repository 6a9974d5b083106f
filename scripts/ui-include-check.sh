#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a window's file includes another window's header. Each folder
# under ui/ but common/ and app/ is one window with its own parts; ui/common
# is shared by all of them, and only ui/app (which creates and wires the
# windows) may include several windows. A ui/common file includes none.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

windows=(about calc connect dialogs history lists main overview settings update wizard)
pattern="$(IFS='|'; echo "${windows[*]}")"
status=0
while IFS= read -r -d '' file; do
    own="${file#ui/}"
    own="${own%%/*}"
    while IFS= read -r hit; do
        included="$(sed -E 's@.*#[[:space:]]*include[[:space:]]*"(ui|\.\.)/([^/]+)/.*@\2@' <<<"${hit#*:}")"
        if [[ "$included" != "$own" ]]; then
            echo "$file:$hit: a window includes another window's header (wire it in ui/app)" >&2
            status=1
        fi
    done < <(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(ui|\.\.)/($pattern)/" "$file" || true)
done < <(find ui -path ui/app -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)

if [[ $status -eq 0 ]]; then
    echo "ui include check: no window includes another window's header"
fi
exit "$status"
