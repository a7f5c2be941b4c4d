#!/usr/bin/env bash
# Builds the Debian package of a build tree and checks it with the ecosystem's
# own checkers (lintian, desktop-file-validate, appstreamcli, man); then
# unpacks it and runs its tarn-cli on a small GBK file.
#
#   check-package.sh BUILD_DIR SOURCE_DIR VERSION
#
# Exits 77 (a skipped test for ctest) when a checker is not installed;
# scripts/install-deps.sh installs them all.
set -euo pipefail

build=$1 source=$2 version=$3

for tool in lintian desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps man; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "== cmake --build $build --target package"
cmake --build "$build" --target package
deb="$build/tarn_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "FAILED: no $deb"; exit 1; }
dpkg-deb --info "$deb"

echo "== lintian $(basename "$deb")"
# Errors fail; a warning passes only when the README's packaging section
# names its tag with the reason it stays.
lintian --display-info "$deb" 2>&1 | grep -v '^running with root privileges' | tee "$tmp/lintian.txt" || true
if grep -q '^E: ' "$tmp/lintian.txt"; then
  fail "lintian reports errors"
fi
sed -n '/^## Packaging/,/^## /p' "$source/README.md" >"$tmp/packaging-section.md"
for tag in $(sed -n 's/^W: [^ ]* \([^ ]*\).*/\1/p' "$tmp/lintian.txt" | sort -u); do
  grep -qF "\`$tag\`" "$tmp/packaging-section.md" || fail "lintian warning $tag is not listed in the README's packaging section"
done

root="$tmp/root"
dpkg-deb -x "$deb" "$root"

echo "== the package's files and dependencies"
for f in usr/bin/tarn usr/bin/tarn-cli usr/share/applications/tarn.desktop \
         usr/share/icons/hicolor/scalable/apps/tarn.svg \
         usr/share/icons/hicolor/16x16/apps/tarn.png usr/share/icons/hicolor/32x32/apps/tarn.png \
         usr/share/man/man1/tarn.1.gz usr/share/man/man1/tarn-cli.1.gz \
         usr/share/metainfo/example.tarn.Tarn.metainfo.xml \
         usr/share/doc/tarn/copyright usr/share/doc/tarn/changelog.gz; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
depends=$(dpkg-deb --field "$deb" Depends)
# The font, the translations and the platform plugins are named by hand; the
# libraries must have come from the binaries.
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for dep in fonts-arphic-uming qt6-translations-l10n qt6-qpa-plugins libc6 libstdc++6 libqt6widgets6 libqt6webenginewidgets6 libcurl4; do
  grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done
changelog_version=$(zcat "$root/usr/share/doc/tarn/changelog.gz" | sed -n '1s/^tarn (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's latest entry is $changelog_version, the package is $version"
metainfo_version=$(grep -m1 -o '<release version="[^"]*"' "$root/usr/share/metainfo/example.tarn.Tarn.metainfo.xml" | cut -d'"' -f2)
[ "$metainfo_version" = "$version" ] || fail "the metadata's newest release is $metainfo_version, the package is $version"

echo "== desktop-file-validate tarn.desktop"
if ! out=$(desktop-file-validate "$root/usr/share/applications/tarn.desktop" 2>&1) || [ -n "$out" ]; then
  echo "$out"
  fail "desktop-file-validate"
fi
grep -qx 'Exec=tarn %f' "$root/usr/share/applications/tarn.desktop" || fail "the desktop entry does not pass the file to tarn"

echo "== appstreamcli validate --no-net example.tarn.Tarn.metainfo.xml"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.tarn.Tarn.metainfo.xml" || fail "appstreamcli validate"
# The tree check also finds the desktop entry that the metadata launches.
echo "== appstreamcli validate-tree --no-net (the unpacked package)"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

for page in "$root"/usr/share/man/man1/*.1.gz; do
  # As lintian reads it (UTF-8), and as a terminal in the C locale does.
  for locale in C.UTF-8 C; do
    echo "== LC_ALL=$locale man --warnings -l $(basename "$page")"
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
    if [ -n "$warnings" ]; then
      echo "$warnings"
      fail "man warns about $(basename "$page") in the $locale locale"
    fi
  done
done

echo "== the manual page names every option of tarn-cli --help"
cli="$root/usr/bin/tarn-cli"
manual=$(LC_ALL=C MANWIDTH=200 man -l "$root/usr/share/man/man1/tarn-cli.1.gz" 2>/dev/null)
for option in $("$cli" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  grep -qF -- "$option" <<<"$manual" || fail "the manual page of tarn-cli does not name $option"
done

echo "== the packaged tarn-cli on a GBK file"
# "中文 abc" and "second" in GBK with CR LF line ends; the texts are given in
# UTF-8 and converted.
cd "$tmp"
printf '\xd6\xd0\xce\xc4 abc\r\nsecond\r\n' >gbk.txt
out=$(LC_ALL=C.UTF-8 "$cli" replace gbk.txt 中文 汉字) && status=0 || status=$?
echo "tarn-cli replace gbk.txt 中文 汉字 -> $out (exit $status)"
[ "$status" -eq 0 ] && [ "$out" = "1 处被替换." ] || fail "replace: exit $status, output '$out'"
cmp -s gbk.txt <(printf '\xba\xba\xd7\xd6 abc\r\nsecond\r\n') || fail "replace: the file holds $(od -An -c gbk.txt)"
out=$(LC_ALL=C.UTF-8 "$cli" append -i --if-absent gbk.txt SECOND) && status=0 || status=$?
echo "tarn-cli append -i --if-absent gbk.txt SECOND -> $out (exit $status)"
[ "$status" -eq 1 ] && [ "$out" = "没有追加." ] || fail "append --if-absent: exit $status, output '$out'"
out=$("$cli" --version)
[ "$out" = "tarn-cli $version" ] || fail "--version says '$out'"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "The package passes every check."
