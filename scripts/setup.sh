# Shared by scripts/run and scripts/test: installs what is missing and
# configures and builds the Release build in build/. Sourced, not run.

vorlane_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages a build needs; callers may add their own to VORLANE_EXTRA_PACKAGES.
vorlane_packages=(cmake g++ make pkgconf qt6-base-dev libgtest-dev libbenchmark-dev libpng-dev zlib1g-dev libcli11-dev
                  nlohmann-json3-dev libcairo2-dev fonts-dejavu-core libgif-dev libwebp-dev admesh librsvg2-bin poppler-utils
                  help2man man-db bash-completion pybind11-dev python3-dev python3-numpy python3-pytest
                  python3-ipywidgets jupyter-nbconvert python3-ipykernel
                  ${VORLANE_EXTRA_PACKAGES:-})

vorlane_install() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# vorlane_build DIR [cmake options...]
vorlane_build() {
    local dir=$1; shift
    cmake -S "$vorlane_root" -B "$vorlane_root/$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$vorlane_root/$dir" -j "$(nproc)"
}
