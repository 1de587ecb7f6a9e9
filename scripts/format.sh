#!/usr/bin/env bash
# Formats, with the repository's .clang-format, only the lines a change
# touches, never the whole tree, so that history keeps saying who wrote what.
#   bash scripts/format.sh           the lines changed since the last commit, once
#                                    staged (git add); a file that also has unstaged
#                                    changes is refused, unless -f is given
#   bash scripts/format.sh main      every line the branch changed since main
#   bash scripts/format.sh --diff    shows what it would change, changes nothing
# Further git clang-format options pass through.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git clang-format -h >/dev/null 2>&1; then
    echo "format.sh: git clang-format is missing (apt-get install clang-format)" >&2
    exit 1
fi
exec git clang-format --extensions cpp,h "$@"
