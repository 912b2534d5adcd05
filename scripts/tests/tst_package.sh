#!/usr/bin/env bash
# The package's layout (package.sh) over a small build folder of stand-ins: the installer under
# both names beside app.7z, the kill lists and the translations; app.7z holds the program folder
# without the build's helpers, every ELF file with run paths relative to itself. A package's
# version is stamped into its version library.
set -uo pipefail
top="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A stand-in program holding a text in a section of its own, as a real one holds its strings
# (stripping keeps it).
withText() {
    printf '%s\0' "$1" >"$work/text"
    objcopy --add-section .tvctext="$work/text" "$elf" "$2"
}

build="$work/build"
mkdir -p "$build/bin/data/locale" "$build/bin/translations" "$build/lib" "$build/bin/talvo-plugins"
elf="$(type -P true)"
for program in TalvoCast TALVOLauncher TalvoResCheck TalvoSetup TalvoCast_Uninstall skin-frames tvc-peer-exec; do
    cp "$elf" "$build/bin/$program"
done
cp "$elf" "$build/bin/talvo-plugins/plugin.so"
echo "Language=en-US" >"$build/bin/data/locale/en-US.ini"
echo "qm" >"$build/bin/translations/TalvoSetup_en_US.qm"
echo "qm" >"$build/bin/translations/TalvoSetup_ko_KR.qm"
cp "$(ldd "$elf" | awk '/libc\.so/ { print $3 }')" "$build/lib/libtvcstandin.so"
# What users never run: the local services and a plug-in module of the tests.
cp "$elf" "$build/bin/talvo-services"
mkdir -p "$build/bin/services-data"
cp "$elf" "$build/lib/tvc-test-props.so"
cp "$(ldd "$elf" | awk '/libc\.so/ { print $3 }')" "$build/lib/libtalvostudio.so"
ln -s libtvcstandin.so "$build/lib/libtvcstandin.so.1"
# A build without the tests that pins a key; a stand-in library holds it as the real one does.
pinned=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff
printf 'BUILD_TESTING:BOOL=OFF\nTVC_PACKAGE_PUBLIC_KEY:STRING=%s\n' "$pinned" >"$build/CMakeCache.txt"
withText "$pinned" "$build/lib/libtvcplatformcore.so"

out="$work/package"
if ! TVC_PACKAGE_SKIP_BUILD=1 TVC_BUILD_DIR="$build" bash "$top/scripts/package.sh" "$out" >"$work/package.log" 2>&1; then
    cat "$work/package.log"
    fail "package.sh failed"
fi

# Beside the payload.
for file in TalvoSetup TalvoCast_Uninstall app.7z kill_list.txt old_app_list.txt \
    translations/TalvoSetup_en_US.qm translations/TalvoSetup_ko_KR.qm; do
    [ -e "$out/$file" ] || fail "$file is not in the package"
done
for program in TalvoSetup TalvoCast_Uninstall; do
    [ -x "$out/$program" ] || fail "$program is not executable"
    [ "$(patchelf --print-rpath "$out/$program")" = '$ORIGIN/lib' ] || fail "$program's run path"
done
grep -qx TalvoCast "$out/kill_list.txt" || fail "the kill list lacks TalvoCast"
grep -qx TALVOLauncher "$out/kill_list.txt" || fail "the kill list lacks TALVOLauncher"

# The payload: the program folder, run paths relative to each file.
app="$work/app"
mkdir -p "$app"
(cd "$app" && 7z x -bd -y "$out/app.7z" >/dev/null) || fail "app.7z does not extract"
for file in TalvoCast TALVOLauncher TALVOSetupLauncher TalvoResCheck data/locale/en-US.ini \
    talvo-plugins/plugin.so lib/libtvcstandin.so lib/libtvcstandin.so.1; do
    [ -e "$app/$file" ] || fail "$file is not in app.7z"
done
for helper in TalvoSetup TalvoCast_Uninstall skin-frames tvc-peer-exec translations talvo-services services-data \
    lib/tvc-test-props.so lib/libtalvostudio.so; do
    [ ! -e "$app/$helper" ] || fail "$helper is in app.7z"
done
[ -x "$app/TALVOSetupLauncher" ] || fail "TALVOSetupLauncher is not executable"
[ "$(patchelf --print-rpath "$app/TalvoCast")" = '$ORIGIN/lib' ] || fail "TalvoCast's run path"
[ "$(patchelf --print-rpath "$app/talvo-plugins/plugin.so")" = '$ORIGIN/../lib' ] || fail "a plug-in's run path"
[ "$(patchelf --print-rpath "$app/lib/libtvcstandin.so")" = '$ORIGIN' ] || fail "a library's run path"
"$app/TalvoCast" || fail "the packaged TalvoCast does not run"

[ ! -e "$out/version.txt" ] || fail "the package has a version.txt"

# A package's version: the version library of the program folder and of the installer is built
# with it (in place of the build's), so both report it.
cp "$build/lib/libtvcstandin.so" "$build/lib/libtvcversion.so"
versioned="$work/versioned"
if ! TVC_PACKAGE_VERSION=4.5.6-rc1 TVC_PACKAGE_SKIP_BUILD=1 TVC_BUILD_DIR="$build" \
    bash "$top/scripts/package.sh" "$versioned" >"$work/versioned.log" 2>&1; then
    cat "$work/versioned.log"
    fail "package.sh with a version failed"
fi
reported() {
    python3 -c 'import ctypes, sys
library = ctypes.CDLL(sys.argv[1])
library.tvc_version_text.restype = ctypes.c_char_p
print(library.tvc_version_text().decode())' "$1" 2>&1
}
mkdir -p "$work/versioned-app"
(cd "$work/versioned-app" && 7z x -bd -y "$versioned/app.7z" >/dev/null) || fail "the versioned app.7z does not extract"
for library in "$work/versioned-app/lib/libtvcversion.so" "$versioned/lib/libtvcversion.so"; do
    version="$(reported "$library")"
    [ "$version" = 4.5.6-rc1 ] || fail "${library#"$work"/} reports \"$version\", not the package's version"
done
[ ! -e "$versioned/version.txt" ] || fail "the versioned package has a version.txt"
for bad in '1.0 beta' '../1' '1;rm'; do
    if TVC_PACKAGE_VERSION="$bad" TVC_PACKAGE_SKIP_BUILD=1 TVC_BUILD_DIR="$build" \
        bash "$top/scripts/package.sh" "$work/bad" >/dev/null 2>&1; then
        fail "the version \"$bad\" was taken"
    fi
done

# A user's package trusts only the pinned key and holds no test hook: each of these is refused.
refused() {
    local why="$1" folder="$2"
    shift 2
    if env TVC_PACKAGE_SKIP_BUILD=1 TVC_BUILD_DIR="$folder" "$@" bash "$top/scripts/package.sh" "$work/refused" \
        >"$work/refused.log" 2>&1; then
        fail "packaged $why"
    fi
}
variant() {
    rm -rf "$work/variant"
    cp -a "$build" "$work/variant"
}
variant
sed -i 's/^TVC_PACKAGE_PUBLIC_KEY:STRING=.*/TVC_PACKAGE_PUBLIC_KEY:STRING=/' "$work/variant/CMakeCache.txt"
refused "a build without a pinned key" "$work/variant"
variant
sed -i 's/^BUILD_TESTING:BOOL=OFF/BUILD_TESTING:BOOL=ON/' "$work/variant/CMakeCache.txt"
refused "a build with the tests" "$work/variant"
refused "with another key than the build's" "$build" TVC_PACKAGE_PUBLIC_KEY="${pinned//0/1}"
for hooked in TVC_SETUP_KILL_AT:TALVOLauncher TVC_LAUNCHER_SHOW_BOUND_MS:TALVOLauncher TVC_STUDIO_END_AT:TalvoCast; do
    hook="${hooked%%:*}"
    variant
    withText "x$hook" "$work/variant/bin/${hooked#*:}"
    refused "a ${hooked#*:} holding $hook" "$work/variant"
    grep -q "test hook $hook" "$work/refused.log" || fail "the refusal of $hook does not name it"
done
variant
mkdir -p "$work/variant/package-test-key"
testKey=ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100
python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex("302a300506032b6570032100" + sys.argv[1]))' "$testKey" \
    >"$work/variant/package-test-key/public.der"
withText "$testKey" "$work/variant/bin/TalvoCast"
refused "a program holding the test build's key" "$work/variant"
variant
withText "$pinned,$testKey" "$work/variant/lib/libtvcplatformcore.so"
refused "a library trusting two keys" "$work/variant"
variant
cp "$elf" "$work/variant/lib/libtvcplatformcore.so"
refused "a package in which no program holds the pinned key" "$work/variant"
# The tests' own packages of their build may hold both.
variant
withText xTVC_SETUP_KILL_AT "$work/variant/bin/TALVOLauncher"
sed -i 's/^BUILD_TESTING:BOOL=OFF/BUILD_TESTING:BOOL=ON/' "$work/variant/CMakeCache.txt"
TVC_PACKAGE_TEST_BUILD=1 TVC_PACKAGE_SKIP_BUILD=1 TVC_BUILD_DIR="$work/variant" bash "$top/scripts/package.sh" \
    "$work/testbuild" >"$work/testbuild.log" 2>&1 || {
    cat "$work/testbuild.log"
    fail "a test build's package for its own tests was refused"
}

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "package layout: all checks passed"
