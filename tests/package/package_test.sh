#!/usr/bin/env bash
# The Debian packages as a user gets them: built with CPack from the build tree given as the first
# argument, checked with lintian (no errors, no hardening tag even among the notes), their man
# pages with man --warnings, installed with dpkg into a throwaway root, and the
# installed program started offscreen for a user with a fresh home, which must come up without a
# message box (offscreen, a box would wait for an answer until the run is killed).
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export PATH="$PATH:/usr/sbin:/sbin"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
main=$(ls "$work"/out/kobaltrix_*.deb)
tools=$(ls "$work"/out/kobaltrix-tools_*.deb)
# The debug symbols of each package's programs, split off as Debian's own builds split them.
for package in kobaltrix kobaltrix-tools; do
    dbgsym=$(ls "$work"/out/${package}-dbgsym_*.ddeb 2>/dev/null) || fail "no ${package}-dbgsym package"
    dpkg-deb -c "$dbgsym" >"$work/$package-dbgsym.list"
    grep -q '/usr/lib/debug/.build-id/.*\.debug$' "$work/$package-dbgsym.list" ||
        fail "${package}-dbgsym holds no debug files"
done

# What each package holds, and what the shared libraries made it depend on.
dpkg-deb -c "$main" | awk '{print $6}' | sed 's|^\./|/|' >"$work/main.list"
dpkg-deb -c "$tools" | awk '{print $6}' | sed 's|^\./|/|' >"$work/tools.list"
for path in /usr/bin/kobaltrix /usr/bin/kobaltrix-cli /usr/share/kobaltrix/help/index.html \
    /usr/share/applications/com.morvanta.kobaltrix.desktop /usr/share/metainfo/com.morvanta.kobaltrix.metainfo.xml \
    /usr/share/bash-completion/completions/kobaltrix-cli \
    /usr/share/mime/packages/kobaltrix.xml /usr/lib/udev/rules.d/70-kobaltrix.rules \
    /usr/share/man/man1/kobaltrix.1.gz /usr/share/man/man1/kobaltrix-cli.1.gz \
    /usr/share/icons/hicolor/scalable/apps/kobaltrix.svg \
    /usr/share/icons/hicolor/16x16/apps/kobaltrix.png /usr/share/icons/hicolor/256x256/apps/kobaltrix.png \
    /usr/share/icons/hicolor/48x48/mimetypes/application-x-kobaltrix-save.png \
    /usr/share/icons/hicolor/scalable/mimetypes/application-x-kobaltrix-firmware.svg \
    /usr/share/doc/kobaltrix/copyright /usr/share/doc/kobaltrix/changelog.gz; do
    grep -qx "$path" "$work/main.list" || fail "kobaltrix lacks $path"
done
for path in /usr/bin/kobaltrix-cartsim /usr/bin/kxu-pack /usr/share/man/man1/kobaltrix-cartsim.1.gz \
    /usr/share/man/man1/kxu-pack.1.gz /usr/share/man/man1/kx-export-db.1.gz /usr/share/man/man1/kx-demo.1.gz; do
    grep -qx "$path" "$work/tools.list" || fail "kobaltrix-tools lacks $path"
    ! grep -qx "$path" "$work/main.list" || fail "kobaltrix holds the tool $path"
done
depends=$(dpkg-deb -f "$main" Depends)
for library in libqt6widgets6 libusb-1.0-0 libcurl4 libodbc; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
python3 - "$work/main.list" <<'PY' || fail "PNG icons not in every size"
import sys
names = set(open(sys.argv[1]).read().split())
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    for icon in ("apps/kobaltrix", "mimetypes/application-x-kobaltrix-codes",
                 "mimetypes/application-x-kobaltrix-codes-old",
                 "mimetypes/application-x-kobaltrix-save",
                 "mimetypes/application-x-kobaltrix-firmware"):
        assert f"/usr/share/icons/hicolor/{size}x{size}/{icon}.png" in names, (size, icon)
PY

# lintian: errors fail the test, and so does any hardening tag, even among the notes (-I); the
# rest is printed for the record.
lintian -I --fail-on error "$main" "$tools" >"$work/lintian.txt" 2>&1 ||
    { cat "$work/lintian.txt"; fail "lintian reports errors"; }
cat "$work/lintian.txt"
! grep -q 'hardening-' "$work/lintian.txt" || fail "lintian reports missing hardening"
[[ "$(dpkg-deb -f "$main" Recommends)" == *qt6-wayland* ]] || fail "qt6-wayland is not recommended"

# Every man page, as man renders it, without a warning from groff.
mkdir -p "$work/man"
dpkg-deb -x "$main" "$work/man"
dpkg-deb -x "$tools" "$work/man"
for page in "$work"/man/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings $(basename "$page"): $warnings"
    for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' ENVIRONMENT FILES EXAMPLES 'SEE ALSO'; do
        zcat "$page" | grep -q "^\.SH \"\?$section\"\?\$" || fail "$(basename "$page") lacks $section"
    done
done

# Install both into a throwaway root with an empty package database.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg=(dpkg --root="$root" --log=/dev/null --force-depends)
if [ "$(id -u)" -ne 0 ]; then
    dpkg=(fakeroot "${dpkg[@]}" --force-not-root)
fi
"${dpkg[@]}" -i "$main" "$tools" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }

appstreamcli validate --no-net "$root/usr/share/metainfo/com.morvanta.kobaltrix.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate"
desktop=$root/usr/share/applications/com.morvanta.kobaltrix.desktop
[ -z "$(desktop-file-validate "$desktop")" ] || fail "desktop-file-validate: $(desktop-file-validate "$desktop")"
grep -qx 'TryExec=kobaltrix' "$desktop" || fail "the desktop file has no TryExec"
grep -qx 'StartupNotify=true' "$desktop" || fail "the desktop file has no StartupNotify"

# The completion completes the companion's words.
completion=$root/usr/share/bash-completion/completions/kobaltrix-cli
bash -n "$completion" || fail "the bash completion does not parse"
if [ -f /usr/share/bash-completion/bash_completion ]; then
    completed=$(bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"
        COMP_WORDS=(kobaltrix-cli saves import-raw x.sav --c); COMP_CWORD=4
        COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
        _comp_kobaltrix_cli; echo "${COMPREPLY[*]}"' _ "$completion")
    [ "$completed" = "--cartridge" ] || fail "completion of 'saves import-raw x.sav --c': '$completed'"
fi

[ "$("$root/usr/bin/kobaltrix-cli" --version)" = "$("$build/kobaltrix-cli" --version)" ] ||
    fail "installed kobaltrix-cli --version"
"$root/usr/bin/kobaltrix-cartsim" --version >/dev/null || fail "installed kobaltrix-cartsim"

# A new user starts the installed program: no settings, no program folder, nothing set.
home=$work/home
mkdir -p "$home" "$work/run"
status=0
env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
    KOBALTRIX_ONLINE=0 KOBALTRIX_CARTRIDGE="sim:$work/no-cartridge" \
    timeout 90 "$root/usr/bin/kobaltrix" --nologo --screenshot "$work/first.png" \
    >"$work/run.out" 2>"$work/run.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/run.err"; fail "the installed program ended with $status (124: it waited on a message box)"; }
! grep -q "message:" "$work/run.err" || { cat "$work/run.err"; fail "a message was shown"; }
[ -s "$work/first.png" ] || fail "no window was shown"
[ -f "$home/.config/Morvanta/Kobaltrix for GBA.reg" ] || fail "no settings"
[ -d "$home/.local/share/Morvanta/KobaltrixGBA/SavedGames" ] || fail "no SavedGames folder"
[ -f "$home/.local/share/Morvanta/KobaltrixGBA/PCDatabase.qbc" ] || fail "no code database"
echo "packages built, checked, installed and started in $SECONDS s"
