#!/usr/bin/env bash
# Builds the web page, build-web/: tintlab-os2 and tintlab-dos compiled to
# WebAssembly with the web console (console/web/), the page that runs them
# (console/web/page/) and the console font, read at build time from the
# same console-data font as the PNG pictures. A static folder: nothing is
# fetched from anywhere else when it runs.
#   bash scripts/build-web.sh     # build-web/index.html and what it loads
# Debian's emscripten: its tools need Debian's JavaScript modules, which
# a Node.js from elsewhere does not look for (NODE_PATH), and emcc writes
# the .js and .wasm alone, the page being our own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-web
[ -n "${TINTLAB_DEPS_INSTALLED:-}" ] || bash "$root/scripts/deps.sh" web
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
font=${TINTLAB_PICTURE_FONT:-/usr/share/consolefonts/default8x16.psf.gz}

version=$(sed -n 's/^project(TintLab VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
mkdir -p "$out/generated" "$out/obj/os2" "$out/obj/dos" "$out/tools"
sed "s/@PROJECT_VERSION@/$version/" "$root/cmake/Version.h.in" >"$out/generated/Version.h.new"
if cmp -s "$out/generated/Version.h.new" "$out/generated/Version.h"; then
  rm "$out/generated/Version.h.new"
else
  mv "$out/generated/Version.h.new" "$out/generated/Version.h"
fi

program=(
  base/EscapedText.cpp base/Glyphs.cpp base/Locale.cpp console/Console.cpp console/Screen.cpp
  console/LineEditor.cpp console/ScreenConsole.cpp console/web/WebConsole.cpp
  colours/ConfigFile.cpp colours/Statement.cpp colours/save/SaveFile.cpp colours/save/SaveFileWeb.cpp
  editor/Editor.cpp editor/Layout260.cpp editor/LayoutXeR1.cpp editor/LayoutXeR5.cpp editor/Preview.cpp
  app/Arguments.cpp app/Driver.cpp app/Main.cpp app/StatementScreen.cpp app/Usage.cpp
)
flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Werror -I"$root" -I"$out")
# The program waits for the page's events by unwinding (asyncify); the
# page calls main itself, so that its exit status comes back after waits.
link_flags=(
  -O2 -sASYNCIFY -sASYNCIFY_IMPORTS='["tintlab_next_input"]' -sMODULARIZE=1
  -sENVIRONMENT=web -sFILESYSTEM=1 -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS='["FS","ccall","allocateUTF8"]'
  -sALLOW_MEMORY_GROWTH=0 -sINITIAL_MEMORY=4194304 -sTOTAL_STACK=262144 -sASYNCIFY_STACK_SIZE=65536 -sDYNAMIC_EXECUTION=0
)

# Compiles the sources for one target (six at a time) into obj/TARGET; the
# objects' paths go to the array objects.
compile() {
  local target=$1 pids=() source object
  shift
  objects=()
  for source in "$@"; do
    object=$out/obj/$target/${source//\//_}.o
    objects+=("$object")
    if [ ! -e "$object" ] || [ "$root/$source" -nt "$object" ] ||
      [ -n "$(find "$root/base" "$root/console" "$root/colours" "$root/editor" "$root/app" "$out/generated" -name '*.h' -newer "$object" -print -quit)" ]; then
      em++ "${flags[@]}" -DTINTLAB_TARGET_"${target^^}" -c "$root/$source" -o "$object" &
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

for target in os2 dos; do
  compile "$target" "${program[@]}"
  name=tintlab-$target
  export_name=createTintLab${target^}
  em++ "${link_flags[@]}" -sEXPORT_NAME="$export_name" "${objects[@]}" -o "$out/$name.js"
done

# The font, through the reader of the PNG pictures, built for the host.
g++ -std=c++20 -O1 -DTINTLAB_TARGET_OS2 -I"$root" -I"$out" "$root/tools/web-font/WebFont.cpp" "$root/picture/Font.cpp" \
  "$root/base/Glyphs.cpp" -o "$out/tools/web-font"
gzip -dcf "$font" >"$out/tools/font.psf"
"$out/tools/web-font" "$out/tools/font.psf" "$out/vga-font.js" "$out/tools/cp437.json"

cp "$root"/console/web/page/{index.html,page.js,page.css,icon.svg} "$out/"
for file in index.html page.js page.css icon.svg vga-font.js tintlab-os2.js tintlab-os2.wasm tintlab-dos.js tintlab-dos.wasm; do
  printf '%s\t%s bytes, %s gzip-compressed\n' "build-web/$file" "$(stat -c %s "$out/$file")" "$(gzip -9c "$out/$file" | wc -c)"
done
