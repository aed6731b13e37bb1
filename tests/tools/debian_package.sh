#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from the configured build folder,
# unpacked into a scratch root, its vyrc builds a package that its engine then runs; its
# desktop entries, package type and dependencies are checked.
# Usage: debian_package.sh BUILD_DIR INSTALL_PREFIX
set -uo pipefail
build=$(realpath "${1:?build folder}")
prefix="${2:?install prefix}"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export TMPDIR="$t/tmp" HOME="$t/home" XDG_CONFIG_HOME="$t/config" XDG_RUNTIME_DIR="$t/run"
mkdir -p -m 700 "$TMPDIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; fi; }
finish() { echo "$pass passed, $fail failed"; [ "$fail" -eq 0 ]; exit; }

# The package from the build as it is (CPack's pre-install step finds it up to date).
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$t/out" >"$t/cpack.log" 2>&1
deb=$(ls "$t"/out/orrelobjects_*.deb 2>/dev/null | head -1)
check "cpack writes orrelobjects_*.deb" '[ -n "$deb" ]'
if [ -z "$deb" ]; then sed 's/^/    cpack: /' "$t/cpack.log" | tail -20; finish; fi

root="$t/root"
dpkg -x "$deb" "$root"
p="$root$prefix"
for b in OrrelObjects vyrc tallypad sumdesk twinsum numbox; do
  check "bin/$b is installed and executable" '[ -x "$p/bin/$b" ]'
done
# app.execute starts the engine at the path compiled in (a UTF-16 string): the package's.
utf16=$(printf '%s' "$prefix/bin/OrrelObjects" | sed 's/./&\\x00/g')
check "the engine starts other engines from where the package puts it" \
  'LC_ALL=C grep -aqP "$utf16" "$p/bin/OrrelObjects"'
check "nothing is installed outside the prefix" \
  '[ -z "$(cd "$root" && find . -type f | grep -v "^.${prefix}/")" ]'

# The extracted vyrc builds a package; the extracted engine runs it and it ends itself.
mkdir -p "$t/app"
cat >"$t/app/main.vys" <<'VYS'
event.load
  doevent.ready(0)
event.end
event.ready
  app.close(0)
event.end
VYS
"$p/bin/vyrc" build "$t/app" -o "$t/app.vyr" >"$t/vyrc.log" 2>&1
check "the installed vyrc builds a package" '[ -s "$t/app.vyr" ]'
VYR_TRACE="$t/trace" QT_QPA_PLATFORM=xcb timeout 60 \
  xvfb-run -a -s "-noreset -screen 0 800x600x24" "$p/bin/OrrelObjects" "$t/app.vyr" >"$t/engine.log" 2>&1
check "the installed engine runs the package's events" 'grep -q "^event ready" "$t/trace"'
check "the script ends the installed engine" 'grep -q "^ended" "$t/trace"'
if ! grep -q "^ended" "$t/trace" 2>/dev/null; then
  sed 's/^/    trace: /' "$t/trace" 2>/dev/null | head; sed 's/^/    engine: /' "$t/engine.log" | head
fi

# Desktop entries: valid, one per calculator, and the engine handles the package type.
apps="$p/share/applications"
for d in orrelobjects tallypad sumdesk twinsum numbox; do
  check "$d.desktop is valid" 'desktop-file-validate "$apps/$d.desktop"'
done
check "the engine's entry opens a file" 'grep -qx "Exec=OrrelObjects %f" "$apps/orrelobjects.desktop"'
for c in tallypad sumdesk twinsum numbox; do
  check "the $c entry starts $c with its icon" \
    'grep -qx "Exec=$c" "$apps/$c.desktop" && grep -qx "Icon=$c" "$apps/$c.desktop" && [ -s "$p/share/icons/hicolor/scalable/apps/$c.svg" ]'
done
for i in "$p"/share/icons/hicolor/scalable/apps/*.svg; do
  check "icon $(basename "$i") is well-formed SVG" 'xmllint --noout "$i" && grep -q "<svg" "$i"'
done
cp -r "$apps" "$t/apps"
update-desktop-database "$t/apps"
check "the engine is the handler of application/x-vyr" \
  'grep -Eq "^application/x-vyr=(.*;)?orrelobjects.desktop;" "$t/apps/mimeinfo.cache"'

# The package type: well-formed, known to shared-mime-info, matching *.vyr.
mime="$p/share/mime/packages/orrelobjects.xml"
check "the MIME file is well formed" 'xmllint --noout "$mime"'
check "the MIME file names *.vyr" \
  '[ "$(xmllint --xpath "string(//*[local-name()=\"mime-type\"][@type=\"application/x-vyr\"]/*[local-name()=\"glob\"]/@pattern)" "$mime")" = "*.vyr" ]'
mkdir -p "$t/mime/packages" && cp "$mime" "$t/mime/packages/"
update-mime-database "$t/mime" >/dev/null 2>&1
check "shared-mime-info maps *.vyr to application/x-vyr" 'grep -q "application/x-vyr:\*\.vyr" "$t/mime/globs2"'

# The control data: name, maintainer, dependencies from the linked libraries, scripts.
check "package name" '[ "$(dpkg-deb -f "$deb" Package)" = orrelobjects ]'
check "maintainer" '[ "$(dpkg-deb -f "$deb" Maintainer)" = "OrrelObjects developers <dev@orrelobjects.invalid>" ]'
check "section and description" '[ -n "$(dpkg-deb -f "$deb" Section)" ] && [ -n "$(dpkg-deb -f "$deb" Description)" ]'
dep=$(dpkg-deb -f "$deb" Depends)
check "Depends names the Qt libraries" 'grep -q "libqt6widgets6" <<<"$dep" && grep -q "libqt6core6" <<<"$dep"'
check "Depends names the C++ runtime" 'grep -q "libstdc++6" <<<"$dep"'
dpkg-deb -e "$deb" "$t/control"
for s in postinst postrm; do
  check "$s refreshes the MIME and handler caches" \
    '[ -x "$t/control/$s" ] && grep -q "update-mime-database \"$prefix/share/mime\"" "$t/control/$s" && grep -q "update-desktop-database -q \"$prefix/share/applications\"" "$t/control/$s" && sh -n "$t/control/$s"'
done
finish
