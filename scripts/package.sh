#!/usr/bin/env bash
# Builds the Debian package of the program with Debian's own tools (debhelper and its CMake
# support) from a clean copy of the tree, and leaves it in dist/: dist/trv_<version>_<arch>.deb.
# The package's version is the program's own (project(... VERSION) in CMakeLists.txt); the top
# entry of debian/changelog must carry it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

version=$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
changelog=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
if [ -z "$version" ] || [ "$version" != "$changelog" ]; then
  echo "package.sh: версия программы ($version) и версия в debian/changelog ($changelog) различаются" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/trv-$version
mkdir -p "$src"
# What git knows of (committed or changed, not ignored): no build trees, no local files.
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null --no-recursion -T - -cf -) | tar -xf - -C "$src"

extra=""
command -v ccache >/dev/null && extra="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
(cd "$src" && TRV_CMAKE_EXTRA="$extra" DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || { tail -50 "$work/build.log"; exit 1; }

mkdir -p "$root/dist"
arch=$(dpkg --print-architecture)
deb=trv_${version}_${arch}.deb
rm -f "$root/dist/$deb"
cp "$work/$deb" "$root/dist/$deb"
echo "$root/dist/$deb"
