#!/bin/sh
# Writes the Debian changelog of the package (gzip-compressed, to OUT) from the NEWS file:
#   news_changelog.sh NEWS OUT PACKAGE VERSION REVISION MAINTAINER
# Each NEWS entry is "PACKAGE VERSION (YYYY-MM-DD)", a blank line and its "  * " items.
# Fails when the first entry is not VERSION, so that a release is never packaged without
# its news.
set -eu
news=$1 out=$2 package=$3 version=$4 revision=$5 maintainer=$6
first=$(sed -n "s/^$package \([^ ]*\) (.*)\$/\1/p" "$news" | head -1)
if [ "$first" != "$version" ]; then
  echo "$news: the first entry is '${first:-none}', not $package $version" >&2
  exit 1
fi
awk -v package="$package" -v revision="$revision" -v maintainer="$maintainer" '
  function close_entry() {
    if (open) printf "\n -- %s  %s\n", maintainer, stamp
    open = 0
  }
  $0 ~ "^" package " [^ ]+ \\([0-9-]+\\)$" {
    close_entry()
    if (entries++) printf "\n"
    day = $3; gsub(/[()]/, "", day)
    cmd = "date -u -R -d " day; cmd | getline stamp; close(cmd)
    printf "%s (%s-%s) unstable; urgency=medium\n\n", package, $2, revision
    open = 1
    next
  }
  open && /^ *$/ { next }
  open { print }
  END { close_entry() }
' "$news" | gzip -9 -n > "$out"
