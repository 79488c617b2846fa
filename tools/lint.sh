#!/usr/bin/env bash
# Holds the style the tree is written in: the C and C++ sources against
# .clang-format, the shell scripts through shellcheck and the Python through
# pyflakes (the configured templates, *.in, are not C++ until CMake fills
# them in). Prints every finding and fails when there is one. Only files
# under version control are read, so node_modules and the build stay out.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
mapfile -t sources < <(git ls-files -- '*.c' '*.h' '*.cpp' ':!:node_modules')
mapfile -t scripts < <(git ls-files -- '*.sh' ':!:node_modules')
mapfile -t python < <(git ls-files -- '*.py' ':!:node_modules')

clang-format --dry-run --Werror "${sources[@]}" || status=1
shellcheck "${scripts[@]}" || status=1
pyflakes3 "${python[@]}" || status=1

[ "$status" = 0 ] && echo "lint: clean"
exit "$status"
