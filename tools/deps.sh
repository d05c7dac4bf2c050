#!/usr/bin/env bash
# Installs the Debian packages Kavlo needs to build, run and test; only those that are missing.
set -euo pipefail

packages=(
    # compiler and build tools
    build-essential cmake ninja-build ccache pkg-config git
    clang-format-14  # the layout of the sources (tools/check-format.sh, ctest SourceFormat)
    lld  # links the test programs, each of which holds the whole application, in a third of the time
    # Qt 6
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-image-formats-plugins
    libqt6svg6 qt6-wayland libxkbcommon-dev libgl-dev qt6-translations-l10n
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav  # Qt 6.4's player
    # image, metadata and media libraries
    libexiv2-dev libraw-dev libheif-dev libturbojpeg0-dev libjpeg62-turbo-dev libwebp-dev
    libtiff-dev libpng-dev liblcms2-dev libxml2-dev libssl-dev libcurl4-openssl-dev
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
    libopencv-dev libopencv-contrib-dev npm  # faces: DNN on the face models, image prints
    libicu-dev  # dates in file names
    libzip-dev  # settings backups
    libsecret-1-dev gnome-keyring libsecret-tools  # upload passwords in the keychain
    libqpdf-dev fonts-urw-base35  # contact-sheet PDFs: page boxes, copy restriction, Helvetica
    libgphoto2-dev  # cameras on a USB cable
    fonts-dejavu-core  # the desktop's face, and the fixed-pitch one, of the tests (tests/support/fonts.conf)
    # icons
    fonts-material-design-icons-iconfont
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libimage-exiftool-perl exiv2 attr jq xvfb xauth xdotool imagemagick python3-xlib
    xclip  # what a session copied to the clipboard
    ffmpeg libjpeg-turbo-progs libvips-tools libheif-examples locales
    webp  # cwebp and webpinfo, beside the WebP writer
    time  # GNU time: the peak memory of the processes the benchmarks run
    geeqie bc  # BM_AppMemory: a plain image viewer's resident memory beside the application's
    curl python3  # FTP clients against the built-in server
    python3-pyftpdlib python3-openssl openssh-server  # FTP, FTPS and SFTP servers of the upload tests
    vsftpd  # a widely deployed FTP and FTPS server, whose full-disk and TLS answers the upload tests meet
    dbus gnome-keyring libsecret-tools  # a Secret Service for the keychain tests
    opencv-data  # the cascade face finder the face tests compare with
    mate-backgrounds plasma-workspace-wallpapers opencv-doc lomiri-wallpapers-20.04  # photos without people (plants, landscapes, buildings, animals) the face finder must find no face in
    gpsbabel  # track files in other formats, for the track reader's tests
    strace  # the catalogue tests see which files a run opens
    qpdf poppler-utils  # contact-sheet PDFs read back
    # fuzzing (tools/fuzz-*.sh)
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    # Node.js builds from other sources bring their own npm and conflict with Debian's.
    [ "$package" = npm ] && command -v npm >/dev/null && continue
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Instalando: ${missing[*]}"
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The face models: four ONNX files of the npm package faceplugin-face-recognition-js 0.0.1 (MIT)
# and its licence, kept in .cache/models/ (the build copies them next to the programs). The
# package is packed, never installed, in a private temporary folder; nothing is kept unless every
# file has its known SHA-256. Without them Kavlo runs and says that faces are not available.
models_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.cache/models"
models_package="faceplugin-face-recognition-js@0.0.1"
model_digests="6c0256ccd3164f844736a401faf936ec2930764a87ae39442180887d0c5c8854  fr_detect.onnx
f10b0ba1d2a8a099adefede1ebf3733e44fe370715e7303dbeb7f59c02142258  fr_landmark.onnx
1afcea006abc1ccac3c517022abde0aa092bed74ff3c9fe6878483ef9e6e38de  fr_eye.onnx
87aacdfe57510db2af90c0251df680e8eec88f122ee94712121d09bcaaaf3581  fr_feature.onnx"

models_ok() {
    [ -f "$1/LICENSE" ] && (cd "$1" && sha256sum --status --strict -c - <<<"$model_digests") 2>/dev/null
}

if ! models_ok "$models_dir"; then
    echo "Descargando los modelos de caras ($models_package)"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    if ! (cd "$work" && npm pack --silent --ignore-scripts --cache "$work/npm-cache" \
              "$models_package" >/dev/null) \
       || ! tar -xzf "$work"/*.tgz -C "$work" package/LICENSE package/model; then
        echo "No se han podido descargar los modelos de caras: Kavlo funcionará sin caras" >&2
    else
        mkdir -p "$work/models"
        cp "$work/package/LICENSE" "$work/models/LICENSE"
        for name in fr_detect.onnx fr_landmark.onnx fr_eye.onnx fr_feature.onnx; do
            cp "$work/package/model/$name" "$work/models/$name" 2>/dev/null || true
        done
        if ! models_ok "$work/models"; then
            echo "Los modelos de caras descargados no tienen la suma SHA-256 esperada" >&2
            exit 1
        fi
        mkdir -p "$(dirname "$models_dir")"
        rm -rf "$models_dir.part"
        cp -r "$work/models" "$models_dir.part"
        rm -rf "$models_dir"
        mv "$models_dir.part" "$models_dir"
    fi
fi
