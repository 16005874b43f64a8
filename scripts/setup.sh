#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config git clang libclang-rt-14-dev
  libgtest-dev libgmock-dev
  libavcodec-dev libavformat-dev libavutil-dev libavfilter-dev libswscale-dev libswresample-dev ffmpeg
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-noto-cjk
  libjpeg-dev libjpeg-turbo-progs libstb-dev libglm-dev glslang-tools
  libcairo2-dev libcups2-dev poppler-utils imagemagick
  libegl-dev libgl-dev libgles-dev libgl1-mesa-dri libegl-mesa0 libdrm-dev
  libsdl2-dev xvfb xauth xdotool
  libssl-dev locales tzdata
  libcurl4-openssl-dev nginx-light
  python3 python3-gi gir1.2-gst-rtsp-server-1.0 gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# Locale tests compare against these glibc locales.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$' || ! locale -a 2>/dev/null | grep -qi '^en_US.utf8$'; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO sed -i -E 's/^# *(en_US.UTF-8 UTF-8|de_DE.UTF-8 UTF-8|ko_KR.UTF-8 UTF-8)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
