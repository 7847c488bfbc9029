#!/usr/bin/env bash
# Installs what nlgate needs to build and test on Debian 12 (run as root).
set -euo pipefail
packages=(
  build-essential cmake python3
  libamplsolver-dev          # ASL, the AMPL Solver Library
  scilab-cli scilab-include  # the host: Scilab 6.1.1 without GUI, and its gateway headers
  libeigen3-dev              # Scilab 6's sparse storage, which the host fills in place
  libgtest-dev               # unit tests
  gjh-asl-json               # independent reference values for tests
  libxml2-utils              # xmllint: the help pages against Scilab's help schema
  coinor-libipopt-dev        # Ipopt, for nl_solve (libnlgate_ipopt.so)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
