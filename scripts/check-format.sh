#!/usr/bin/env bash
# Fails when a C++ file of the repository drifts from .clang-format; lists the files that do.
# `make format` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' \
                                  'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
mapfile -t drift < <(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 sh -c '
    for f in "$@"; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh)
if [ ${#drift[@]} -ne 0 ]; then
    printf 'Not formatted (run make format):\n' >&2
    printf '  %s\n' "${drift[@]}" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted."
