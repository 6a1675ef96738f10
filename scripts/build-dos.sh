#!/usr/bin/env bash
# Builds the real-mode DOS program, build-dos/TINTLAB.EXE: tintlab-dos for
# DOS itself (a 386 or later), from the same sources as the
# other programs, with the DOS console (console/dos/) and its small runtime (runtime/dos/).
#   bash scripts/build-dos.sh              # build-dos/TINTLAB.EXE
#   bash scripts/build-dos.sh --font-sheet # also FONTSHT.EXE (tools/dos-font)
# clang compiles 16-bit code (-m16, 32-bit operations with size prefixes),
# GNU ld links it by runtime/dos/Program.ld, and this script puts the MZ
# header in front: code and data in a 64 KB segment each, no relocations.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-dos
bash "$root/scripts/deps.sh" dos

version=$(sed -n 's/^project(TintLab VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
mkdir -p "$out/generated" "$out/obj"
sed "s/@PROJECT_VERSION@/$version/" "$root/cmake/Version.h.in" >"$out/generated/Version.h.new"
if cmp -s "$out/generated/Version.h.new" "$out/generated/Version.h"; then
  rm "$out/generated/Version.h.new"
else
  mv "$out/generated/Version.h.new" "$out/generated/Version.h"
fi

runtime=(runtime/dos/Dos.cpp runtime/dos/LibC.cpp runtime/dos/Start.cpp)
program=(
  base/EscapedText.cpp base/Locale.cpp console/Console.cpp console/LineEditor.cpp console/dos/DosConsole.cpp
  colours/ConfigFile.cpp colours/Statement.cpp colours/save/SaveFileDos.cpp colours/save/SaveFile.cpp
  editor/Editor.cpp editor/Layout260.cpp editor/LayoutXeR1.cpp editor/LayoutXeR5.cpp editor/Preview.cpp
  app/Arguments.cpp app/Driver.cpp app/Main.cpp app/StatementScreen.cpp app/Usage.cpp
)
flags=(
  -std=c++20 -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector
  -ffunction-sections -fdata-sections
  -Wall -Wextra -Wpedantic -Wshadow -Werror
  -DTINTLAB_TARGET_DOS -DTINTLAB_NATIVE_DOS -I"$root" -I"$out"
)

# Compiles the sources (six at a time) into $out/obj; the objects' paths
# go to the array objects.
compile() {
  objects=()
  local pids=() source object
  for source in "$@"; do
    object=$out/obj/${source//\//_}.o
    objects+=("$object")
    if [ ! -e "$object" ] || [ "$root/$source" -nt "$object" ] ||
      [ -n "$(find "$root/base" "$root/console" "$root/colours" "$root/editor" "$root/app" "$root/runtime" "$out/generated" -name '*.h' -newer "$object" -print -quit)" ]; then
      clang++ "${flags[@]}" -c "$root/$source" -o "$object" &
      pids+=($!)
    fi
    if [ ${#pids[@]} -ge 6 ]; then
      wait "${pids[0]}"
      pids=("${pids[@]:1}")
    fi
  done
  local pid
  for pid in "${pids[@]}"; do wait "$pid"; done
}

# Links the objects into the MZ program $1 and says its size.
link() {
  local exe=$1 elf=$out/${1%.*}.elf image=$out/${1%.*}.bin
  shift
  ld -m elf_i386 -T "$root/runtime/dos/Program.ld" --gc-sections --no-check-sections -o "$elf" "$@"
  objcopy -O binary "$elf" "$image"
  symbol() { printf '%d' "0x$(nm "$elf" | awk -v s="$1" '$3 == s { print $1 }')"; }
  local code data bss size file extra
  code=$(symbol __code_end)
  data=$(symbol __data_end)
  bss=$(symbol __bss_end)
  size=$((code + data))
  [ "$(stat -c %s "$image")" -le "$size" ] || { echo "build-dos.sh: $exe: image larger than its segments" >&2; exit 1; }
  truncate -s "$size" "$image"
  file=$((32 + size))
  # Memory beyond the image: the rest of the 64 KB data segment.
  extra=$(((code + 0x10000 - size + 15) / 16))
  word() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
  {
    printf 'MZ'
    word $((file % 512)); word $(((file + 511) / 512))
    word 0; word 2                    # no relocations; a header of 2 paragraphs
    word "$extra"; word "$extra"      # the memory it needs, and no more
    word $((code / 16)); word 0xFFF0  # SS:SP: the data segment and its top
    word 0; word 0; word 0            # checksum, IP, CS
    word 0x1C; word 0; word 0; word 0 # relocation table, overlay, padding
    cat "$image"
  } >"$out/$exe.new"
  mv "$out/$exe.new" "$out/$exe"
  echo "build-dos/$exe: $file bytes (code $code, constants and data $((data - 16)), uninitialised $((bss - data)); the stack has the rest of 64 KB)"
}

compile "${runtime[@]}" "${program[@]}"
link TINTLAB.EXE "${objects[@]}"
if [ "${1:-}" = --font-sheet ]; then
  compile "${runtime[@]}" tools/dos-font/FontSheet.cpp
  link FONTSHT.EXE "${objects[@]}"
fi
