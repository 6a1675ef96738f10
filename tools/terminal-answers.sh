#!/usr/bin/env bash
# Records what real terminals answer to TintLab's start-up question, each
# started under a virtual X display (or, for GNU screen and tmux, inside a
# pseudo-terminal of script(1)), and prints one line per terminal with the
# answer's bytes (ESC written as ^[). Install the terminals first:
#   bash scripts/deps.sh terminals test
#   bash tools/terminal-answers.sh [terminal ...]   (default: all found)
set -euo pipefail

# The question as the editor sends it: a direct colour and DECRQSS, XTGETTCAP
# for RGB, the secondary device attributes, XTVERSION, the device attributes.
question='\033[38;2;1;2;3m\033P$qm\033\\\033[0m\033P+q524742\033\\\033[>c\033[>q\033[c'
work=$(mktemp -d)
trap 'kill "${xvfb:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

# The probe, run inside each terminal: raw mode, the question, one second of
# answers into a file.
cat >"$work/probe" <<PROBE
#!/bin/sh
stty raw -echo
printf '$question'
timeout --foreground 1 cat >"\$1.part"
stty sane
mv "\$1.part" "\$1"
PROBE
chmod +x "$work/probe"

terminals=("$@")
[ ${#terminals[@]} -eq 0 ] && terminals=(xterm urxvt st alacritty lxterminal screen tmux)

display=:$((90 + RANDOM % 9))
if command -v Xvfb >/dev/null; then
  Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
fi
export DISPLAY=$display

for t in "${terminals[@]}"; do
  out="$work/$t.answer"
  if ! command -v "$t" >/dev/null; then
    echo "$t: not installed"
    continue
  fi
  case $t in
    screen) TERM=xterm-256color script -qc "screen -S tintlab-answers $work/probe $out" /dev/null >/dev/null 2>&1 & ;;
    tmux) TERM=xterm-256color script -qc "tmux -f /dev/null -L tintlab-answers new-session '$work/probe $out'" /dev/null >/dev/null 2>&1 & ;;
    *) timeout 20 "$t" -e "$work/probe" "$out" >/dev/null 2>&1 & ;;
  esac
  for _ in $(seq 100); do
    [ -e "$out" ] && break
    sleep 0.2
  done
  if [ -e "$out" ]; then
    printf "%s: %s\n" "$t" "$(tr -d "\000" <"$out" | sed "s/\x1b/^[/g")"
  else
    echo "$t: no answer within 20 s"
  fi
done
