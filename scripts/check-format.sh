#!/usr/bin/env bash
# Fails when a C++ source or header of the project is not formatted as .clang-format says.
#   scripts/check-format.sh        check every tracked file
#   scripts/check-format.sh -i     format them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
if [ "${1:-}" = "-i" ]; then mode=(-i); fi
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format "${mode[@]}"
