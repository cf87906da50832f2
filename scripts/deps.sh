#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing;
# `deps.sh fuzz` those of the fuzz build (clang and its sanitizer and libFuzzer runtimes).
# As root it runs apt-get itself; otherwise it prints the one command to run and fails.
set -euo pipefail
need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
packages=(g++ cmake ninja-build make libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux)
[ "${1:-}" = fuzz ] && packages+=(clang libclang-rt-dev)
for p in "${packages[@]}"; do
  have_pkg "$p" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
else
  echo "Missing packages: ${need[*]}" >&2
  echo "Run:  sudo apt-get install -y ${need[*]}" >&2
  exit 1
fi
