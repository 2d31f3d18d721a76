#!/usr/bin/env bash
# The same source makes the same package in any folder: copies this checkout's files (as
# a fresh clone has them, files dated now) to a folder elsewhere whose name has a space,
# builds the package there and compares it byte for byte with the one given, as a
# reproducible-builds check does. The compiler cache is only written, not read (CCACHE_RECACHE), so every object is
# really compiled in the other folder.
#
#   tests/package/reproducible_test.sh build/package/corvane_<version>_<arch>.deb
set -euo pipefail
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: tests/package/reproducible_test.sh PACKAGE.deb" >&2; exit 2; }
deb=$(realpath "$1")
checkout=$(cd "$(dirname "$0")/../.." && pwd -P)

other=$(mktemp -d "${TMPDIR:-/tmp}/corvane reproducible.XXXXXX")
trap 'rm -rf "$other"' EXIT
(cd "$checkout" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' name; do [ -e "$name" ] && printf '%s\0' "$name"; done |
  tar --null -T - -cf -) | tar -C "$other" -m -xf - # file times of now, as a fresh clone's
# The package's dates come from the last commit; the copy has no history of its own.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$checkout" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
SECONDS=0
(cd "$other" && CCACHE_RECACHE=1 scripts/package.sh >/dev/null)
again=$(ls "$other"/build/package/corvane_*.deb)
if cmp -s "$deb" "$again"; then
  echo "reproducible: the package built in another folder is the same, byte for byte (built in ${SECONDS} s)"
  exit 0
fi
echo "NOT reproducible: the package built in \"$other\" differs from $deb"
{ command -v diffoscope >/dev/null && diffoscope "$deb" "$again" | head -n 60; } || true
# Without diffoscope: the members' modes and times, then the contents.
diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again") | head -n 20 || true
sums() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum); }
diff <(sums "$(dirname "$deb")/deb/root") <(sums "$other/build/package/deb/root") | head -n 20 || true
exit 1
