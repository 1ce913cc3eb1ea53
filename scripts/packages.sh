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
    as_root apt-get update -qq >&2
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
