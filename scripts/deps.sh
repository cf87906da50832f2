#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the manual-page and package lints
# need, when missing; also on a bare machine, as the first command (it brings make and git
# as well).
# With package names it installs those instead (the screenshot and package targets).
# As root it runs apt-get itself; otherwise it prints the one command to run as root and fails.
set -euo pipefail
packages=(make git g++ cmake ninja-build libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev tmux mandoc groff-base dpkg-dev file lintian)
[ $# -gt 0 ] && packages=("$@")

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
lists_empty() { ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; }

need=()
for p in "${packages[@]}"; do
  have_pkg "$p" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0

install="apt-get install -y ${need[*]}"
if [ "$(id -u)" -ne 0 ]; then
  lists_empty && install="apt-get update && $install"
  echo "Missing packages: ${need[*]}" >&2
  echo "Run as root:  su -c '$install'" >&2
  if command -v sudo >/dev/null; then
    echo "or:  sudo sh -c '$install'" >&2
  fi
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if lists_empty; then
  echo "No package lists yet: running apt-get update"
  apt-get update -qq
fi
echo "Installing: ${need[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! apt-get install -y -qq --no-install-recommends "${need[@]}" 2>&1 | tee "$log"; then
  # Lists older than the mirror name packages it no longer has, or none at all.
  grep -qE 'Unable to locate package|has no installation candidate|Failed to fetch' "$log" || exit 1
  echo "Package lists out of date: running apt-get update and installing again"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
