#!/usr/bin/env bash
# make deb: builds zuva-tools_VERSION_ARCH.deb with debhelper from a copy of
# the tree, so that the checkout gets no debian/tmp, no build directory and
# no files beside it; the package lands in OUT (default out/).
#
#   bash debian/build-package.sh [OUT [JOBS]]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-out}
case $out in /*) ;; *) out=$root/$out ;; esac
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
# A revision (REV=HEAD) builds what was committed, whatever the work tree
# holds; without one, the work tree as it stands.
rev=${3:-}
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
work=$out/deb-build
src=$work/zuva-tools-$version

rm -rf "$work"
mkdir -p "$src"
# The files of the project as they stand in the work tree (a file removed
# but not yet committed is passed over); outside a git checkout, all but
# the build and output directories.
if [ -n "$rev" ]; then
  git -C "$root" archive --format=tar "$rev" | tar -xf - -C "$src"
else (
  cd "$root"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . \( -path ./out -o -path './build*' -o -path ./.git \) -prune -o -type f -print0
  fi
) | (cd "$root" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$src"
fi

log=$work/build.log
echo "deb: building zuva-tools $version in $src (log: $log)"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "deb: dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
mkdir -p "$out"
for deb in "$work"/zuva-tools_"$version"_*.deb; do
  mv -f "$deb" "$out/"
  echo "deb: $out/$(basename "$deb")"
done
rm -rf "$src"
