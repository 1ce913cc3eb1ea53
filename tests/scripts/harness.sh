# What the script tests share, sourced with the project's folder as the first argument: a work folder of their own,
# removed at the end with the lock holder that a test may start, and a failure that says what went wrong.
set -euo pipefail
project=$(realpath "$1")
work=$(mktemp -d)
holder=
trap 'if [[ -n $holder ]]; then kill "$holder" 2>/dev/null || true; fi; rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
