#!/usr/bin/env bash
# Installs every Debian package that building, testing and playing need.
# Idempotent: packages already present are not touched, and the package
# index is refreshed only when something is missing. Root (directly or via
# sudo) is needed only then: with every package present it does nothing, for
# any user.
set -euo pipefail

PACKAGES=(
  # tool chain
  build-essential cmake ninja-build pkg-config ccache git
  # testing and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # compression, images, fonts
  zlib1g-dev libfreeimage-dev libfreetype-dev
  # window, input, OpenGL
  libsdl1.2-dev libgl-dev libglu1-mesa-dev libglew-dev libgl1-mesa-dri
  # sound
  libopenal-dev libvorbis-dev
  # signals, physics, XML, utilities
  libsigc++-2.0-dev libbullet-dev libtinyxml-dev
  libboost-program-options-dev libboost-filesystem-dev libboost-system-dev
  # Boost.Geometry's R-tree: the reference of the voxel box benchmark
  libboost-dev
  # xmllint: the XML tests check what the writers save
  libxml2-utils
  # mod hosting and the uninstaller
  default-jdk swig libwxgtk3.2-dev
  # headless display and end-to-end tools
  xvfb xauth xdotool
  # tools that make test fixtures and game data
  imagemagick vorbis-tools sox fonts-dejavu-core locales
  # independent references that tests and benchmarks compare against
  fp-compiler lua5.4 python3 python3-numpy libcairo2-dev libpixman-1-dev x11-apps
  # a second GLSL checker beside the driver's own compile and link
  glslang-tools
  # a real skinned model (glTF) that the skinning tests pose
  assimp-testmodels
  # reference rotations (scipy's Rotation) for the coordinate-system tests
  python3-scipy
  # reference marching cubes (scikit-image's classic method) for the polygoniser
  python3-skimage
  # reference connected components (networkx) for the wire islands
  python3-networkx
  # an independent wiki-markup parser for the content's wiki export
  python3-mwparserfromhell
  # reference affine transforms (Eigen) for the graphic editor's matrices
  libeigen3-dev
)

# One query for all: a line per known package (unknown ones make dpkg-query
# fail, which only means they are missing).
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

# Only installing needs root.
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=sudo
  else
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: run as root or install sudo" >&2
    exit 1
  fi
fi

# The setting is passed as a word of sudo's command: sudo starts the command
# with a fresh environment.
apt() {
  if [ -n "$sudo" ]; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get "$@"
  else
    DEBIAN_FRONTEND=noninteractive apt-get "$@"
  fi
}

echo "install-deps: installing ${missing[*]}"
apt update -qq
apt install -y -qq --no-install-recommends "${missing[@]}"
