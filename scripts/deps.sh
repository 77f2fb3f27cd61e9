# shellcheck shell=bash disable=SC2034
# Shared by the scripts: the Debian packages the project needs, the build and
# the test environment. Sourced, not run.

LUMARO_BUILD_PACKAGES="cmake ninja-build g++ pkg-config ccache qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev
  libsqlite3-dev libglew-dev libopencv-core-dev libopencv-imgcodecs-dev libopencv-imgproc-dev
  libusb-1.0-0-dev zlib1g-dev ocl-icd-opencl-dev opencl-headers libgtest-dev libbenchmark-dev help2man
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev"
# lomiri-wallpapers-16.04 ships real colour photographs: the demosaic tests and
# benchmark make their Bayer mosaics from one. ffmpeg brings ffprobe, the
# video tests' independent reader (the program itself only links the
# libraries).
LUMARO_RUN_PACKAGES="xvfb xauth libgl1-mesa-dri sqlite3 pocl-opencl-icd imagemagick
  lomiri-wallpapers-16.04 ffmpeg"
# Only the scripts named install these.
# test.sh, stress-tests.sh: the test build compiles with clang, whose
# thread-safety analysis checks the lock annotations (clang; its sanitizer
# runtimes come in libclang-rt); the install test checks the launcher
# (desktop-file-utils); the libusb backend's tests run against a camera
# emulated on a umockdev bus (umockdev-wrapper, libumockdev).
LUMARO_CLANG_PACKAGES="clang libclang-rt-14-dev"
LUMARO_TEST_PACKAGES="$LUMARO_CLANG_PACKAGES desktop-file-utils umockdev libumockdev-dev"
LUMARO_STRESS_PACKAGES="stress-ng"          # stress-tests.sh: the CPU load
LUMARO_PACKAGE_PACKAGES="dpkg-dev file lintian"  # package.sh: dpkg-shlibdeps (CPack needs file), the package check

# Fuzzing only (scripts/fuzz.sh): clang brings libFuzzer and the sanitizers.
LUMARO_FUZZ_PACKAGES="$LUMARO_CLANG_PACKAGES"

# Installs whichever of the given packages are missing (through sudo unless root).
lumaro_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo="sudo"; else
      echo "error: need root or sudo to install: ${missing[*]}" >&2
      return 1
    fi
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

lumaro_install_all() {
  # shellcheck disable=SC2086
  lumaro_install_packages $LUMARO_BUILD_PACKAGES $LUMARO_RUN_PACKAGES
}

# lumaro_build <build dir> <build type> [extra cmake args...]
lumaro_build() {
  local dir=$1 type=$2
  shift 2
  cmake -S "$LUMARO_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir"
}

# The programs alone, optimised (run.sh, package.sh): build/release.
lumaro_build_release() {
  lumaro_build "$LUMARO_ROOT/build/release" Release -DLUMARO_BUILD_TESTS=OFF -DLUMARO_BUILD_BENCH=OFF
}

# The build test.sh runs: build/test, or build/test-<sanitizer> for
# LUMARO_SANITIZE=address|thread; sets LUMARO_TEST_BUILD to it. Compiled
# with clang so that its thread-safety analysis checks every annotated lock
# (a missing lock fails the build), and with the main-thread assertions on.
lumaro_build_tests() {
  local sanitize=${1:-}
  LUMARO_TEST_BUILD="$LUMARO_ROOT/build/test${sanitize:+-$sanitize}"
  lumaro_build "$LUMARO_TEST_BUILD" RelWithDebInfo -DLUMARO_SANITIZE="$sanitize" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLUMARO_CHECK_MAIN_THREAD=ON
}

# The environment the suite runs in.
lumaro_test_environment() {
  # Each test has its own HOME; no simulated camera unless a test plugs one in.
  unset ARDIX_SIMCAM ARDIX_SIMCAM_SCENE
  # The diagnostic lines as they are by default, whatever the shell asks for.
  unset QT_LOGGING_RULES QT_LOGGING_CONF
  export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
  # The default (fast) unwinding on allocation: the slow one deadlocks when
  # Mesa's shader compiler registers its code with the C++ unwinder while an
  # allocation in that unwinder is being traced. The allocating library is
  # always in the stack, which is what the leak suppressions match.
  export ASAN_OPTIONS=""
  export LSAN_OPTIONS="suppressions=$LUMARO_ROOT/scripts/lsan.supp:print_suppressions=0"
  export TSAN_OPTIONS="suppressions=$LUMARO_ROOT/scripts/tsan.supp"
}

# lumaro_xvfb COMMAND...: runs the command on a virtual X display of its own.
# Xvfb picks a free display number itself (-displayfd), so runs started at
# the same moment on a shared machine never race for one (xvfb-run -a can).
# -noreset: an X server resets when its last client leaves, and refuses
# connections while it does; between two test programs a loaded machine
# made the next one fail with "could not connect to display".
lumaro_xvfb() {
  local fd pid display status=0
  exec {fd}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
  pid=$!
  if ! read -r -t 60 display <&"$fd"; then
    echo "error: the virtual X display (Xvfb) did not start" >&2
    kill "$pid" 2>/dev/null || true
    exec {fd}<&-
    return 1
  fi
  DISPLAY=":$display" "$@" || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec {fd}<&-
  return "$status"
}
