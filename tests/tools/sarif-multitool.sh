#!/bin/bash
# Installs the SARIF multitool once under DIR (default: build/tools) and
# prints the path of its binary. npm may skip the package's postinstall
# script, which is what would make the binary executable, so that is done
# here.
set -euo pipefail
version=5.7.0
dir=${1:-build/tools}
prefix="$dir/sarif-multitool-$version"
bin="$prefix/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool"
if [ ! -f "$bin" ]; then
  mkdir -p "$prefix"
  npm install --silent --no-audit --no-fund --prefix "$prefix" \
    "@microsoft/sarif-multitool-linux@$version" >&2
fi
chmod u+x "$bin"
echo "$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"
