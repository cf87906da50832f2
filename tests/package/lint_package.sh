#!/bin/sh
# Builds the Debian package from the build folder given into a scratch folder and checks
# it with lintian: no error or warning, no missing hardening (every source compiled
# fortified), and every picture that the README links is in the package beside it. Exits 77 (skipped) without the tools.
set -u
build=$1 source=$2
for tool in cpack lintian dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool not installed"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/*.deb)
status=0
# Errors and warnings, and the hardening that lintian reports only as information.
# (hardening-no-fortify-functions is left out: it is told of a program built fortified
# whose calls all have sizes that need no check.)
lintian --display-info "$deb" 2>/dev/null |
  grep -E '^[EW]: |hardening-no-(relro|bindnow|pie)|stack-protector' >"$scratch/lint"
[ -s "$scratch/lint" ] && { cat "$scratch/lint"; status=1; }
# Which lintian cannot tell from the programs: every optimised source is compiled fortified.
commands="$build/compile_commands.json"
if [ -f "$commands" ]; then
  unfortified=$(grep '"command"' "$commands" | grep -e ' -O[123s] ' |
                grep -v -e '-D_FORTIFY_SOURCE=2' | head -3)
  [ -z "$unfortified" ] || { echo "compiled without -D_FORTIFY_SOURCE=2:"; echo "$unfortified"; status=1; }
fi
contents=$(dpkg-deb -c "$deb")
for picture in $(grep -oE '\(screenshots/[^)]+\)' "$source/README.md" | tr -d '()'); do
  echo "$contents" | grep -q "usr/share/doc/kelp/$picture\$" ||
    { echo "the README links $picture, which the package does not hold"; status=1; }
done
[ $status -eq 0 ] && echo "$(basename "$deb"): lintian clean"
exit $status
