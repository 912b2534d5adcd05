#!/usr/bin/env bash
# A user's package as scripts/package.sh makes it (its own tree without the tests, a key pinned):
# no program of it holds a test build's key or a test hook, and its launcher runs the installer
# of an update package only when the pinned key signed it; one signed with the test build's key
# is refused (its installer, a script here, never runs) and leaves the note the studio shows.
#   check-package.sh [test build folder, default build/]
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
testBuild="${1:-$top/build}"
work="$(mktemp -d)"
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

testKey="$testBuild/package-test-key/private.pem"
[ -f "$testKey" ] || {
    echo "check-package: $testKey is missing (build the tree with its tests first)" >&2
    exit 1
}
openssl genpkey -algorithm ed25519 -out "$work/maker.pem" 2>/dev/null || exit 1
maker="$(openssl pkey -in "$work/maker.pem" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n')"
testHex="$(openssl pkey -in "$testKey" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n')"

package="$work/package"
if ! TVC_PACKAGE_PUBLIC_KEY="$maker" TVC_PACKAGE_FAST=1 bash "$top/scripts/package.sh" "$package" >"$work/package.log" 2>&1; then
    tail -n 30 "$work/package.log"
    echo "FAIL: package.sh failed"
    exit 1
fi
app="$work/app"
mkdir -p "$app"
(cd "$app" && 7z x -bd -y "$package/app.7z" >/dev/null) || fail "app.7z does not extract"

# The strings of every program and library.
pinnedSeen=0
while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q 'ELF' || continue
    for text in TVC_SETUP_KILL_AT TVC_LAUNCHER_SHOW_BOUND_MS TVC_LAUNCHER_CLEAN_RUN_MS TVC_SETUP_NO_EXCHANGE TVC_SETUP_OWN_HOME_ONLY TVC_STUDIO_END_AT TVC_CHECK_THREADS; do
        ! grep -q -a -F "$text" "$file" || fail "${file#"$work"/} holds the test hook $text"
    done
    ! grep -q -a -i -F "$testHex" "$file" || fail "${file#"$work"/} holds the test build's key"
    ! grep -q -a -i -F "$maker" "$file" || pinnedSeen=1
done < <(find "$app" "$package" -type f -print0)
[ "$pinnedSeen" = 1 ] || fail "no program of the package holds the pinned key"

# An update package whose installer is a script, served from loopback, signed by each key.
home="$work/home"
mkdir -p "$home/.config" "$work/runtime" "$work/served/v2"
chmod 700 "$work/runtime"
printf '#!/bin/sh\necho ran > "%s/setup-ran"\n' "$home" >"$work/served/v2/TalvoSetup"
chmod +x "$work/served/v2/TalvoSetup"
head -c 4096 /dev/zero >"$work/served/v2/app.7z"
(cd "$work/served/v2" && 7z a -bd -tzip "$work/served/update.zip" . >/dev/null) || fail "the update zip"
(cd "$work/served" && sha256sum update.zip >update.zip.sha256)
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server --bind 127.0.0.1 --directory "$work/served" "$port" >"$work/http.log" 2>&1 &
server=$!
python3 -c 'import sys, time, urllib.request
for _ in range(200):
    try:
        urllib.request.urlopen(sys.argv[1], timeout=2).read()
        break
    except OSError:
        time.sleep(0.1)' "http://127.0.0.1:$port/update.zip.sha256"
printf '#!/bin/sh\necho ran > "%s/studio-ran"\n' "$home" >"$work/studio"
chmod +x "$work/studio"

update() {
    local key="$1"
    rm -f "$home/setup-ran" "$home/studio-ran" "$home/.config/TalvoCast/updateRefused.ini"
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$work/served/update.zip" -out "$work/sig.bin" || return 1
    od -An -v -tx1 "$work/sig.bin" | tr -d ' \n' >"$work/served/update.zip.sig"
    env -u DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/runtime" \
        timeout 60 "$app/TALVOLauncher" "--studio-program=$work/studio" --from-type=update \
        "--update-file-url=http://127.0.0.1:$port/update.zip" --update--version=9.9.9 >"$work/launcher.log" 2>&1
    # The installer or the studio runs on its own once the launcher has ended.
    for _ in $(seq 200); do
        [ -e "$home/setup-ran" ] || [ -e "$home/studio-ran" ] && break
        sleep 0.1
    done
}

update "$work/maker.pem"
[ -e "$home/setup-ran" ] || {
    cat "$work/launcher.log"
    fail "a package signed with the pinned key did not run its installer"
}
update "$testKey"
[ ! -e "$home/setup-ran" ] || fail "the packaged launcher ran an installer signed with the test build's key"
[ -e "$home/studio-ran" ] || fail "the installed studio did not start after the refused update"
grep -q "not signed by its maker" "$work/launcher.log" || {
    cat "$work/launcher.log"
    fail "the launcher did not say the package is not the maker's"
}
[ -f "$home/.config/TalvoCast/updateRefused.ini" ] || fail "no note for the studio after the refused update"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "package check: all checks passed"
