# The Debian packages that the project needs, and how the missing ones are installed. Sourced by the other scripts.

build_packages=(
    g++ cmake ninja-build ccache flex libfl-dev bison
    libace-dev libboost-dev libcli11-dev libcrypt-dev libstb-dev
    libgtest-dev libgmock-dev libbenchmark-dev libzmq3-dev
    locales # the sources of the comma locale that the number tests build
)

# The other presets, the format check and the outside peers.
full_test_packages=(
    g++-powerpc-linux-gnu qemu-user googletest clang-format git
    clang-14 libclang-rt-14-dev # the fuzz targets
    python3 python3-impacket
    libcap2 libedit2 libgnutls30 libnettle8 libseccomp2 # for chronyd, which the tests unpack with apt-get download
)

# How long an install waits for the package manager's lock, which another install or an update may hold.
package_lock_wait=900

as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

install_missing() {
    local package missing=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0

    echo "Installing missing packages: ${missing[*]}" >&2
    apt_get_when_free update -qq
    apt_get_when_free install -y -qq --no-install-recommends "${missing[@]}"
}

# apt_get_when_free ARGUMENTS...: apt-get ARGUMENTS, waiting with a line while another process holds the package
# manager's lock, up to package_lock_wait seconds. apt-get takes its locks with fcntl, which flock does not see, and
# refuses at once when one is held; so it is tried again until it gets them. Its refusal is known by its words, which
# it translates into the user's language: it speaks English here, whatever the locale.
apt_get_when_free() {
    local me errors status held said= start=$SECONDS
    me="scripts/$(basename "$0")"
    errors=$(mktemp)
    while :; do
        status=0
        as_root env -u LC_ALL LC_MESSAGES=C DEBIAN_FRONTEND=noninteractive apt-get "$@" >&2 2>"$errors" || status=$?
        if ((status == 0)) || ! grep -q "Could not get lock" "$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return "$status"
        fi
        held=$(grep -m1 "Could not get lock" "$errors")
        if ((SECONDS - start >= package_lock_wait)); then
            echo "$me: gave up on apt-get $1 after $((SECONDS - start)) s: the package manager is still busy: $held" >&2
            rm -f "$errors"
            return "$status"
        fi
        if [[ -z $said ]]; then
            echo "$me: waiting up to $package_lock_wait s for the package manager to run apt-get $1: $held" >&2
            said=yes
        fi
        sleep 1
    done
}
