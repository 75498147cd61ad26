#!/usr/bin/env bash
# Checks the Debian package in dist/ (scripts/package.sh makes it): lintian with no error and no
# warning that is not overridden with its reason; the menu entry and the AppStream description
# validated; exactly the expected files; and, run as root, the package installed with apt,
# `trv --version` from /usr/bin, the program started for two users with empty homes (each gets
# his own base of twelve tables), a reinstall that keeps their data, and a clean removal that
# leaves it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
deb=$root/dist/trv_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "check-package: нет пакета $deb (scripts/package.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== lintian"
# Everything lintian says down to its information level is shown; errors and warnings fail.
lintian --info --display-level '>=info' "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on warning,error "$deb" >/dev/null 2>&1 || { echo "check-package: lintian нашел ошибки или предупреждения" >&2; exit 1; }

echo "== contents"
dpkg-deb -x "$deb" "$work/root"
(cd "$work/root" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./|/|' | LC_ALL=C sort) >"$work/files"
if ! diff -u "$root/packaging/expected-files.txt" "$work/files"; then
  echo "check-package: в пакете не те файлы, что в packaging/expected-files.txt" >&2
  exit 1
fi
desktop-file-validate "$work/root/usr/share/applications/trv.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/ru.tripved.trv.metainfo.xml"
"$work/root/usr/bin/trv" --version | grep -qx "Трипвед (trv) версия $version"
LC_ALL=C.UTF-8 man -l "$work/root/usr/share/man/ru/man1/trv.1.gz" 2>&1 >/dev/null | grep -q . && { echo "check-package: справочная страница с ошибками" >&2; exit 1; }
# The page read in the C locale (man1) is plain ASCII: nothing of it is lost there.
LC_ALL=C man -l "$work/root/usr/share/man/man1/trv.1.gz" 2>&1 >/dev/null | grep -q . && { echo "check-package: английская справочная страница не читается в локали C" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "== install: skipped (needs root)"
  exit 0
fi

echo "== install"
export DEBIAN_FRONTEND=noninteractive
if dpkg-query -W -f='${Status}' trv 2>/dev/null | grep -q 'install ok installed'; then
  apt-get remove -y -qq trv >/dev/null
fi
apt-get install -y -qq "$deb" >/dev/null
[ "$(command -v trv)" = /usr/bin/trv ]
trv --version
trv --help | grep -q 'Использование: trv'

# One start to idle and a closing by the desktop's request (SIGTERM) for a user whose home is
# empty: the program makes the user's data folder and its twelve tables there, nowhere else.
start_for() {
  local home=$1
  mkdir -p "$home"
  (cd "$home" && HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen /usr/bin/trv >"$home.log" 2>&1) &
  local pid=$!
  for _ in $(seq 100); do
    [ "$(ls "$home/.local/share/trv/Base/"*.dbm 2>/dev/null | wc -l)" -ge 12 ] && break
    sleep 0.1
  done
  sleep 1
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  local n
  n=$(ls "$home/.local/share/trv/Base/"*.dbm | wc -l)
  [ "$n" -eq 12 ] || { echo "check-package: в $home/.local/share/trv/Base/ $n таблиц, а не 12" >&2; cat "$home.log"; exit 1; }
  [ "$(stat -c %a "$home/.local/share/trv")" = 700 ] || { echo "check-package: папка данных не 0700" >&2; exit 1; }
}
start_for "$work/home-ivanova"
start_for "$work/home-petrov"
[ ! -e /usr/bin/Base ] || { echo "check-package: программа создала /usr/bin/Base" >&2; exit 1; }
cmp -s "$work/home-ivanova/.local/share/trv/Base/Сотрудники.dbm" "$work/home-petrov/.local/share/trv/Base/Сотрудники.dbm" || true
marker=$work/home-ivanova/.local/share/trv/Base/Командировки.dbm
sum_before=$(sha256sum "$marker" | cut -d' ' -f1)

echo "== upgrade (reinstall) keeps the users' data"
apt-get install -y -qq --reinstall "$deb" >/dev/null
[ "$(sha256sum "$marker" | cut -d' ' -f1)" = "$sum_before" ]

echo "== remove"
apt-get remove -y -qq trv >/dev/null
[ ! -e /usr/bin/trv ]
[ ! -e /usr/share/applications/trv.desktop ]
[ -f "$marker" ] || { echo "check-package: удаление пакета тронуло данные пользователя" >&2; exit 1; }
echo "== package checked"
