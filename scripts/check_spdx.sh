#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file does not name its licence on its first line (its second, after a
# "#!" line): "// SPDX-License-Identifier: GPL-3.0-or-later" in C++, the same after "#" in scripts.
# With --fix, adds the line to the files that lack it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fix=0
[ "${1:-}" = --fix ] && fix=1
id="SPDX-License-Identifier: GPL-3.0-or-later"
missing=0
while IFS= read -r -d '' f; do
  case $f in
    *.sh | *.py) comment="# $id" ;;
    *) comment="// $id" ;;
  esac
  first=$(head -n 1 "$f")
  if [[ $first == '#!'* ]]; then
    [ "$(sed -n 2p "$f")" = "$comment" ] && continue
    where=1
  else
    [ "$first" = "$comment" ] && continue
    where=0
  fi
  if [ $fix -eq 1 ]; then
    tmp="$f.spdx.$$"
    { head -n "$where" "$f"; echo "$comment"; tail -n +"$((where + 1))" "$f"; } >"$tmp"
    chmod --reference="$f" "$tmp"
    mv "$tmp" "$f"
    echo "added the licence line to ${f#"$top"/}"
  else
    echo "check_spdx: ${f#"$top"/} does not start with \"$comment\"" >&2
    missing=1
  fi
done < <(find "$top"/{src,tools,tests,bench,fuzz,scripts,packaging} -type f \
           \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' -o -name '*.sh' -o -name '*.py' \) -print0 | sort -z)
exit $missing
