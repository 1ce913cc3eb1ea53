# The lock of a build folder, so that scripts started together in one checkout take turns with its build instead of
# writing the same files at once. Sourced by the scripts that build.
#
# A script holds the lock of the folder while it configures and builds there, and while it runs what it built, which
# a second build would change under it. The lock is flock(1) on build.lock inside the folder, so it goes with the
# script however the script ends; the file names the holder, for the line of a script that waits.

# Longer than a whole build and test run of one preset: a holder that keeps the lock longer has hung.
build_lock_wait=7200

build_lock_fd=

# lock_build FOLDER DOING: takes the lock of the build folder FOLDER, waiting with a line for the script that holds
# it. DOING says what this script does there, for a script that waits in turn ("builds and tests").
lock_build() {
    local folder=$1 doing=$2 lock holder me
    me="scripts/$(basename "$0")"
    mkdir -p "$folder"
    folder=$(cd "$folder" && pwd)
    lock=$folder/build.lock
    exec {build_lock_fd}>>"$lock"
    if ! flock -n "$build_lock_fd"; then
        holder=$(cat "$lock" 2>/dev/null) || true
        echo "$me: waiting for ${holder:-another script that builds} in $folder: two builds there at once would write" \
            "the same files" >&2
        if ! flock -w "$build_lock_wait" "$build_lock_fd"; then
            echo "$me: gave up after $build_lock_wait s: $lock is still held by ${holder:-another script}" >&2
            exit 1
        fi
        echo "$me: $folder is free, going on" >&2
    fi
    echo "$me (pid $$), which $doing" >"$lock"
}

# without_lock COMMAND...: runs a program of the build that must not keep the lock, should it leave a process behind.
without_lock() {
    "$@" {build_lock_fd}>&-
}

# Lets the next script build in the folder.
unlock_build() {
    if [[ -n $build_lock_fd ]]; then
        exec {build_lock_fd}>&-
        build_lock_fd=
    fi
}
