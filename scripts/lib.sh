# Shared by the scripts, which source it: the repository's top folder, the
# build folders and the Windows form of a Unix path.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The cross build, the native build under the sanitizers and the fuzzers'
# build; each may be moved with its variable.
build="${SUITE_BUILD_DIR:-$top/build}"
native="${SUITE_NATIVE_BUILD_DIR:-$top/build-native}"
fuzz_build="${SUITE_FUZZ_BUILD_DIR:-$top/build-fuzz}"

# The Windows form (Z:\...) of a Unix path, as Wine sees the Unix root.
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | sed 's|/|\\|g')"; }
