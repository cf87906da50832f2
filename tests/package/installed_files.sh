#!/bin/sh
# make install's files: the five programs and their manual pages under the prefix, and the
# pages found by man(1) from the PATH alone, without MANPATH.
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || exit 1
status=0
for program in kelp kelpmenu kelpcopy kelpfind kelpshell; do
  [ -x "$prefix/bin/$program" ] || { echo "bin/$program not installed"; status=1; }
  [ -f "$prefix/share/man/man1/$program.1.gz" ] || { echo "$program.1.gz not installed"; status=1; }
  if command -v man >/dev/null; then
    found=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w "$program" 2>&1)
    [ "$found" = "$prefix/share/man/man1/$program.1.gz" ] ||
      { echo "man -w $program without MANPATH: $found"; status=1; }
  fi
done
exit $status
