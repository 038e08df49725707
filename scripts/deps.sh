#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need.
# Installs only what is missing; quiet when everything is present; safe to run twice.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libjpeg-dev libpng-dev libqpdf-dev libxlsxwriter-dev libpolyclipping-dev libzip-dev
  fonts-wqy-microhei fonts-dejavu-core
  python3 python3-ezdxf python3-openpyxl qpdf poppler-utils mupdf-tools ghostscript
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "deps.sh: missing packages (${missing[*]}) and not root; install them with apt-get" >&2
    exit 1
  fi
fi

echo "deps.sh: installing ${missing[*]}" >&2
log=$(mktemp)
export DEBIAN_FRONTEND=noninteractive
if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "deps.sh: apt-get failed to install: ${missing[*]}" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
