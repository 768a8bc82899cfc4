#!/usr/bin/env bash
# Builds and runs the archive server message fuzz target with clang and libFuzzer,
# outside the normal build. Usage: fuzz/arcframe_build.sh [seconds] [extra libFuzzer arguments]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
out="${PBX_FUZZ_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
mkdir -p "$out/arcframe_corpus"
cp -n "$here"/arcframe_corpus/* "$out/arcframe_corpus/" 2>/dev/null || true
core="$root/src/shared/core"
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" $(pkg-config --cflags Qt6Core libsodium) \
  "$root/src/administration/archive/core/arcprotocol.cpp" "$root/src/administration/archive/core/arcauth.cpp" \
  "$core/cp1251.cpp" "$here/arcframe_fuzz.cpp" $(pkg-config --libs Qt6Core libsodium) -o "$out/arcframe_fuzz"
cd "$out"
./arcframe_fuzz -max_total_time="$seconds" -max_len=4096 "$@" arcframe_corpus
