#!/usr/bin/env bash
# Checks every C++ file of the project against .clang-format, with Debian's
# clang-format of one major version (formatting differs between versions).
#
#   scripts/format-check.sh          lists the files that differ; exits 1 if any
#   scripts/format-check.sh --fix    formats them in place
#
# Needs the Debian package clang-format-14.
set -euo pipefail
cd "$(dirname "$0")/.."

major=14
tool=$(command -v "clang-format-$major" || true)
if [ -z "$tool" ]; then
  echo "format-check: clang-format-$major not found (package clang-format-$major)" >&2
  exit 2
fi

fix=0
case ${1:-} in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

# The tracked sources and those not yet committed, never a build folder.
mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- \
  '*.cpp' '*.h' ':!:build/**' ':!:third_party/**')
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
if [ ${#existing[@]} -eq 0 ]; then
  echo "format-check: no C++ files" >&2
  exit 2
fi

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${existing[@]}" | xargs -0 -n 50 "$tool" -i --style=file
  echo "format-check: formatted ${#existing[@]} files"
  exit 0
fi

# One run per file, a few at a time, names the files that differ.
mapfile -t differ < <(printf '%s\0' "${existing[@]}" |
  xargs -0 -P 4 -I{} sh -c '"$0" --style=file --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' "$tool" {} |
  sort)
if [ ${#differ[@]} -gt 0 ]; then
  printf '%s\n' "${differ[@]}"
  echo "format-check: ${#differ[@]} of ${#existing[@]} files differ from .clang-format (scripts/format-check.sh --fix)" >&2
  exit 1
fi
echo "format-check: ${#existing[@]} files as .clang-format wants them"
