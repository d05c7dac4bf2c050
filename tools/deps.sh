#!/usr/bin/env bash
# Installs the Debian packages Kavlo needs to build, run and test; only those that are missing.
set -euo pipefail

packages=(
    # compiler and build tools
    build-essential cmake ninja-build ccache pkg-config git
    # Qt 6
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-image-formats-plugins
    libqt6svg6 qt6-wayland libxkbcommon-dev libgl-dev qt6-translations-l10n
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav  # Qt 6.4's player
    # image, metadata and media libraries
    libexiv2-dev libraw-dev libheif-dev libturbojpeg0-dev libjpeg62-turbo-dev libwebp-dev
    libtiff-dev libpng-dev liblcms2-dev libxml2-dev libssl-dev libcurl4-openssl-dev
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
    libicu-dev  # dates in file names
    # icons
    fonts-material-design-icons-iconfont
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libimage-exiftool-perl exiv2 attr jq xvfb xauth xdotool imagemagick python3-xlib
    ffmpeg libjpeg-turbo-progs libvips-tools libheif-examples locales
    gpsbabel  # track files in other formats, for the track reader's tests
    # fuzzing (tools/fuzz-*.sh)
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$package")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Instalando: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
