#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Quillsum on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev \
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6svg6-dev \
  qt6-webengine-dev qt6-charts-dev libqt6sql6-sqlite \
  libqt6opengl6-dev libgl-dev \
  libicu-dev libcups2-dev libzip-dev libpoppler-qt6-dev libdbus-1-dev \
  libbenchmark-dev \
  dbus dbus-x11 xvfb xauth x11-utils xdotool imagemagick at-spi2-core python3-pyatspi \
  fontconfig fonts-urw-base35 fonts-liberation2 fonts-dejavu-core \
  fonts-wqy-microhei fonts-tlwg-loma-ttf fonts-lohit-deva \
  qt6-qpa-plugins libqt6svg6 \
  espeak-ng bible-kjv fortunes-zh \
  libreoffice-writer-nogui time
