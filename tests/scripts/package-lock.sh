#!/usr/bin/env bash
# The package install waits for the package manager while another process holds its lock, with a line, and gives up
# with a line once the wait is over, whatever the user's language. apt-get, dpkg-query and sudo are stand-ins on PATH;
# the stand-in apt-get refuses as apt-get does while the test holds the lock, in German unless its messages are the C
# locale's.
#   tests/scripts/package-lock.sh PROJECT
source "$(dirname "$0")/harness.sh"

# Far above what an install through the stand-ins takes; one that takes it has hung.
limit=60

mkdir -p "$work/bin" "$work/scripts"
cat >"$work/bin/apt-get" <<'SH'
#!/usr/bin/env bash
exec 9>>"$QV_TEST_APT_LOCK"
if ! flock -n 9; then
    holder=$(cat "$QV_TEST_APT_LOCK.pid")
    case ${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}} in
    C | C.* | POSIX)
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process $holder (apt-get)" >&2
        echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
        ;;
    *)
        echo "E: Sperre /var/lib/apt/lists/lock konnte nicht erlangt werden." \
            "Sie wird von Prozess $holder (apt-get) gehalten." >&2
        echo "E: Verzeichnis /var/lib/apt/lists/ konnte nicht gesperrt werden." >&2
        ;;
    esac
    exit 100
fi
if [[ " $* " == *" qv-test-unknown "* ]]; then
    echo "E: Unable to locate package qv-test-unknown" >&2
    exit 100
fi
echo "$*" >>"$QV_TEST_APT_CALLS"
SH
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# A script of the project's kind that installs what it lacks.
cat >"$work/scripts/install" <<SH
#!/usr/bin/env bash
set -euo pipefail
source "$project/scripts/packages.sh"
package_lock_wait=\${1:?}
shift
install_missing "\$@"
SH
chmod +x "$work"/bin/* "$work/scripts/install"
export PATH=$work/bin:$PATH QV_TEST_APT_LOCK=$work/apt.lock QV_TEST_APT_CALLS=$work/calls
# The user's language is German, a locale of the test's own so that no program of the install finds it missing.
mkdir "$work/locales"
localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" || fail "cannot build the locale de_DE.UTF-8"

hold_lock() {
    rm -f "$work/locked"
    (
        exec 9>>"$QV_TEST_APT_LOCK"
        flock 9
        echo "$BASHPID" >"$QV_TEST_APT_LOCK.pid"
        touch "$work/locked"
        exec sleep "$limit"
    ) &
    holder=$!
    until [[ -e $work/locked ]]; do
        kill -0 "$holder" 2>/dev/null || fail "the lock could not be taken"
        sleep 0.1
    done
}

release_lock() {
    kill "$holder"
    wait "$holder" 2>/dev/null || true
    holder=
}

# install WAIT PACKAGE...: the install script in the background, its output in $work/out.
install() {
    : >"$work/calls"
    : >"$work/out"
    LOCPATH=$work/locales LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 LANGUAGE=de \
        timeout -k 5 "$limit" "$work/scripts/install" "$@" >"$work/out" 2>&1 &
    installer=$!
}

# ended: the install's exit status in $status.
ended() {
    status=0
    wait "$installer" || status=$?
}

said() {
    grep -qF -- "$1" "$work/out" || fail "the install did not say \"$1\":"$'\n'"$(cat "$work/out")"
}

# Held, then let go: the install waits with one line, then updates and installs.
hold_lock
install 600 qv-test-missing
wait_line="scripts/install: waiting up to 600 s for the package manager to run apt-get update: E: Could not get lock /var/lib/apt/lists/lock. It is held by process $holder (apt-get)"
deadline=$((SECONDS + limit))
until grep -qF -- "$wait_line" "$work/out"; do
    ((SECONDS < deadline)) && kill -0 "$installer" 2>/dev/null || fail "no line on the wait:"$'\n'"$(cat "$work/out")"
    sleep 0.1
done
release_lock
ended
((status == 0)) || fail "the install exited with status $status:"$'\n'"$(cat "$work/out")"
[[ $(grep -c "waiting up to" "$work/out") == 1 ]] || fail "the wait is not said once:"$'\n'"$(cat "$work/out")"
[[ $(cat "$work/calls") == "update -qq"$'\n'"install -y -qq --no-install-recommends qv-test-missing" ]] ||
    fail "apt-get was asked: $(cat "$work/calls")"

# Held for longer than the wait: the install fails, says why, and installs nothing.
hold_lock
start=$SECONDS
install 2 qv-test-missing
ended
((status == 100)) || fail "the install exited with status $status:"$'\n'"$(cat "$work/out")"
((SECONDS - start < limit)) || fail "the install took $((SECONDS - start)) s"
said "scripts/install: gave up on apt-get update after "
said "s: the package manager is still busy: E: Could not get lock /var/lib/apt/lists/lock. It is held by process $holder (apt-get)"
[[ ! -s $work/calls ]] || fail "apt-get was asked: $(cat "$work/calls")"
release_lock

# Any other refusal is shown at once, without a wait.
install 600 qv-test-unknown
ended
((status == 100)) || fail "the install exited with status $status:"$'\n'"$(cat "$work/out")"
said "E: Unable to locate package qv-test-unknown"
! grep -q "waiting" "$work/out" || fail "the install waited:"$'\n'"$(cat "$work/out")"
echo "passed"
