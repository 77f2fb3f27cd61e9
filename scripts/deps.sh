# Shared by run.sh and test.sh: installs the Debian packages the project needs.
# Sourced, not run.

LUMARO_BUILD_PACKAGES="cmake ninja-build g++ pkg-config ccache qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev
  libsqlite3-dev libglew-dev libopencv-core-dev libopencv-imgcodecs-dev libopencv-imgproc-dev
  libusb-1.0-0-dev zlib1g-dev ocl-icd-opencl-dev opencl-headers libgtest-dev libbenchmark-dev"
# lomiri-wallpapers-16.04 ships real colour photographs: the demosaic tests and
# benchmark make their Bayer mosaics from one.
LUMARO_RUN_PACKAGES="xvfb xauth libgl1-mesa-dri sqlite3 pocl-opencl-icd imagemagick
  lomiri-wallpapers-16.04"

# Fuzzing only (scripts/fuzz.sh): clang brings libFuzzer and the sanitizers.
LUMARO_FUZZ_PACKAGES="clang libclang-rt-14-dev"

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
