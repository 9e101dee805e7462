# Shared by the scripts, which source it: the repository's top folder, the
# build folders and the Windows form of a Unix path.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The cross build, the native build under the sanitizers and the fuzzers'
# build; each may be moved with its variable.
build="${SUITE_BUILD_DIR:-$top/build}"
native="${SUITE_NATIVE_BUILD_DIR:-$top/build-native}"
fuzz_build="${SUITE_FUZZ_BUILD_DIR:-$top/build-fuzz}"
# The coverage builds (scripts/coverage.sh, scripts/fuzz.sh --coverage).
cov_build="${SUITE_COVERAGE_BUILD_DIR:-$top/build-coverage}"
cov_native="${SUITE_COVERAGE_NATIVE_BUILD_DIR:-$top/build-coverage-native}"
fuzz_cover="${SUITE_FUZZ_COVERAGE_BUILD_DIR:-$top/build-fuzz-coverage}"

# Parallel jobs: cmake --build takes CMAKE_BUILD_PARALLEL_LEVEL, ctest the
# scripts' $jobs from CTEST_PARALLEL_LEVEL; both default to the cores.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
jobs="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

# The Windows form (Z:\...) of a Unix path, as Wine sees the Unix root.
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | sed 's|/|\\|g')"; }
