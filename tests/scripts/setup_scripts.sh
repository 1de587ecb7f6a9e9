#!/usr/bin/env bash
# The set-up a clerk's administrator uses: the dependency script refuses
# clearly without root or sudo, and "cmake --install" lays out a program that
# a desktop finds and that runs from where it was installed.
set -euo pipefail
src=$1
build=$2
fail() { echo "FAIL: $*"; exit 1; }

# 1. Not root and no sudo: one clear line, non-zero exit.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  tmp=$(mktemp -d); chmod 755 "$tmp"
  cp "$src/scripts/install-deps.sh" "$tmp/"; chmod 755 "$tmp/install-deps.sh"
  # A PATH without sudo, whether or not this machine has it.
  mkdir -p "$tmp/bin"
  for t in bash dpkg-query id env; do ln -s "$(command -v $t)" "$tmp/bin/$t"; done
  set +e
  out=$(cd "$tmp" && setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i PATH="$tmp/bin" bash ./install-deps.sh --dry-run 2>&1)
  rc=$?
  set -e
  rm -rf "$tmp"
  [ $rc -ne 0 ] || fail "install-deps.sh as nobody exited 0: $out"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
  grep "run this script as root, or install sudo" <<<"$out" >/dev/null || fail "unexpected text: $out"
  echo "ok: install-deps.sh without root or sudo: $out"
else
  echo "skip: the privilege check needs root and setpriv"
fi

# 2. cmake --install into a temporary prefix.
prefix=$(mktemp -d)
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/LvZel" ] || fail "no program in bin/"
# No "grep -q" at the end of a pipe here: it may exit before the writer is
# done, and under pipefail the writer's SIGPIPE fails the check at random.
[ -n "$(find "$prefix" -name 'libLvReportLib.so.*')" ] || fail "no report library"
desktop="$prefix/share/applications/lvzel.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "desktop entry not valid"
[ -f "$prefix/share/icons/hicolor/64x64/apps/lvzel.png" ] || fail "no icon"
# The installed program finds the installed library (not the build's).
libs=$(ldd "$prefix/bin/LvZel")
if grep "not found" <<<"$libs"; then fail "unresolved libraries"; fi
grep "$prefix/.*libLvReportLib" <<<"$libs" >/dev/null || fail "library not taken from the prefix"
rm -rf "$prefix"
echo "ok: cmake --install"
