#!/usr/bin/env bash
# The set-up's package step against stand-in dpkg-query and apt-get first on PATH: it installs
# exactly what is missing, nothing when all is there, and says so when the install fails; its npm
# step against a stand-in npm, once per lock.
set -uo pipefail
setup="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir "$bin"

# dpkg-query -W -f=FORMAT PKG...: like the real one, prints installed packages and exits 1 when
# any is unknown. Packages listed in $work/installed are installed, in $work/removed removed.
cat >"$bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$TVC_STUB_DIR/calls"
rc=0
for p in "$@"; do
    case "$p" in -*) continue ;; esac
    if grep -qx "$p" "$TVC_STUB_DIR/installed" 2>/dev/null; then
        echo "$p install ok installed"
    elif grep -qx "$p" "$TVC_STUB_DIR/removed" 2>/dev/null; then
        echo "$p deinstall ok config-files"
    else
        echo "dpkg-query: no packages found matching $p" >&2
        rc=1
    fi
done
exit $rc
STUB
# apt-get: records its calls; "install" marks its packages installed unless told to fail.
cat >"$bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$TVC_STUB_DIR/calls"
if [ "${1:-}" = install ]; then
    [ -f "$TVC_STUB_DIR/fail-install" ] && exit 100
    for p in "$@"; do
        case "$p" in -*|install) ;; *) echo "$p" >>"$TVC_STUB_DIR/installed" ;; esac
    done
fi
exit 0
STUB
for tool in systemctl service; do
    printf '#!/bin/sh\necho "%s $*" >>"$TVC_STUB_DIR/calls"\n' "$tool" >"$bin/$tool"
done
printf '#!/bin/sh\nexec "$@"\n' >"$bin/sudo"
chmod +x "$bin"/*

export TVC_STUB_DIR="$work" PATH="$bin:$PATH"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# With nothing installed, --check lists every package of the set-up.
: >"$work/installed"
mapfile -t all < <(bash "$setup" --check)
[ "${#all[@]}" -gt 10 ] || fail "--check listed ${#all[@]} packages"

# Some missing (one only removed, its configuration left): exactly those are installed.
printf '%s\n' "${all[@]}" | grep -vx -e "${all[1]}" -e "${all[4]}" -e "${all[7]}" >"$work/installed"
echo "${all[7]}" >"$work/removed"
: >"$work/calls"
out="$(bash "$setup" --packages 2>&1)"
rc=$?
[ $rc -eq 0 ] || fail "some missing: exit $rc: $out"
installs="$(grep '^apt-get install' "$work/calls")"
want="apt-get install -y -q --no-install-recommends ${all[1]} ${all[4]} ${all[7]}"
[ "$installs" = "$want" ] || fail "some missing: installer called as [$installs], want [$want]"
grep -q "installing 3 Debian packages: ${all[1]} ${all[4]} ${all[7]}" <<<"$out" \
    || fail "some missing: no line saying what is installed: $out"

# All present: no installer at all.
printf '%s\n' "${all[@]}" >"$work/installed"
: >"$work/calls"
out="$(bash "$setup" --packages 2>&1)"
rc=$?
[ $rc -eq 0 ] || fail "all present: exit $rc: $out"
! grep -q '^apt-get' "$work/calls" || fail "all present: apt-get was called: $(cat "$work/calls")"
grep -q "all ${#all[@]} Debian packages are installed" <<<"$out" || fail "all present: no line: $out"

# A failing install ends non-zero and says so.
printf '%s\n' "${all[@]:1}" >"$work/installed"
touch "$work/fail-install"
out="$(bash "$setup" --packages 2>&1)"
rc=$?
[ $rc -ne 0 ] || fail "failed install: exit 0"
grep -q "apt-get install failed for: ${all[0]}" <<<"$out" || fail "failed install: not reported: $out"

# The npm step: npm ci into the folder, then nothing while its lock is the same, again when it
# changed; a failing npm ends non-zero and says so.
cat >"$bin/npm" <<'STUB'
#!/usr/bin/env bash
echo "npm $* in $PWD" >>"$TVC_STUB_DIR/calls"
[ -f "$TVC_STUB_DIR/fail-npm" ] && exit 1
mkdir -p node_modules
exit 0
STUB
chmod +x "$bin/npm"
export TVC_NPM_DIR="$work/npm"
mkdir "$TVC_NPM_DIR"
echo '{"lockfileVersion": 3}' >"$TVC_NPM_DIR/package-lock.json"
: >"$work/calls"
out="$(bash "$setup" --npm 2>&1)" || fail "npm first: exit $?: $out"
[ "$(grep -c "^npm ci --ignore-scripts" "$work/calls")" -eq 1 ] || fail "npm first: $(cat "$work/calls")"
grep -q "npm ci .* in $TVC_NPM_DIR\$" "$work/calls" || fail "npm first: not in the folder: $(cat "$work/calls")"
out="$(bash "$setup" --npm 2>&1)" || fail "npm again: exit $?: $out"
[ "$(grep -c "^npm ci" "$work/calls")" -eq 1 ] || fail "npm again: npm ran again"
grep -q "npm packages of $TVC_NPM_DIR are installed" <<<"$out" || fail "npm again: no line: $out"
echo '{"lockfileVersion": 3, "packages": {}}' >"$TVC_NPM_DIR/package-lock.json"
touch "$work/fail-npm"
out="$(bash "$setup" --npm 2>&1)"
rc=$?
[ $rc -ne 0 ] || fail "npm failing: exit 0"
grep -q "npm ci failed in $TVC_NPM_DIR" <<<"$out" || fail "npm failing: not reported: $out"
[ "$(grep -c "^npm ci" "$work/calls")" -eq 2 ] || fail "npm changed lock: npm did not run again"
rm "$work/fail-npm"
out="$(bash "$setup" --npm 2>&1)" || fail "npm after the failure: exit $?: $out"
[ "$(grep -c "^npm ci" "$work/calls")" -eq 3 ] || fail "npm after the failure: npm did not run again"

if [ $failures -eq 0 ]; then
    echo "setup package check: all cases passed"
fi
exit $((failures > 0))
