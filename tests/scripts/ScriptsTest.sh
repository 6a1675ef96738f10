#!/usr/bin/env bash
# One case of the script tests (see CMakeLists.txt beside this file):
#   bash ScriptsTest.sh CASE SUBJECT VERSION ARCH SCRATCH
# SUBJECT is the .deb for the package.* cases, a build directory for
# install.manual and the repository for the run.* cases. Each case works in
# a fresh directory under SCRATCH and fails with a line saying what differed.
set -euo pipefail
case_name=$1 subject=$2 version=$3 arch=$4
mkdir -p "$5"
work=$(mktemp -d "$5/$case_name.XXXXXX")

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# expect_eq WHAT EXPECTED ACTUAL
expect_eq() { [ "$2" = "$3" ] || fail "$1: expected \"$2\", got \"$3\""; }
# expect_in WHAT NEEDLE TEXT
# (the text is shown printable and at most 600 characters long)
expect_in() {
  grep -qF -- "$2" <<<"$3" ||
    fail "$1: \"$2\" not found in: $(LC_ALL=C tr -c '[:print:]\n' '.' <<<"${3:0:600}")"
}

# The usage text of both programs, line for line.
usage_text="Colour configuration program for BinkleyTerm 2.60, version $version
Copyright (C) 2026 the TintLab authors

  TINTLAB [brdr set tday pndg actvty trnsfr rev popwin [btext wbrdr
           [msent mrecv]]]
  TINTLAB [[drive:][path]binkley.cfg|/XE1|/XE5]

brdr set tday pndg...       Colours as specified in Binkley.Cfg
[drive:][path]binkley.cfg   File to read configuration from
/XE1                        Define colours for the XE-R1 version
/XE5                        Define colours for the XE-R5 version"

# The page as man formats it, 80 columns wide; groff's warnings fail the case.
read_manual() {
  local out err
  err=$work/man.err
  out=$(LC_ALL=C MANWIDTH=80 man --warnings -P cat "$@" 2>"$err") ||
    fail "man $* failed: $(cat "$err")"
  [ -s "$err" ] && fail "man $* warned: $(cat "$err")"
  printf '%s' "$out"
}

# What every reading of the page must show: both names in NAME (for whatis
# and apropos) and the package's version in the footer.
check_manual_text() {
  local what=$1 text=$2
  expect_in "$what, NAME" "tintlab-os2, tintlab-dos - choose the screen colours of the BinkleyTerm" "$text"
  expect_in "$what, footer" "TintLab $version" "$text"
  expect_in "$what, SYNOPSIS" "tintlab-os2 [config-file | /XE1 | /XE5]" "$text"
}

unpack() {
  dpkg -x "$subject" "$work/root"
}

case $case_name in
  package.control)
    field() { dpkg-deb -f "$subject" "$1"; }
    expect_eq Package tintlab "$(field Package)"
    expect_eq Version "$version" "$(field Version)"
    expect_eq Architecture "$arch" "$(field Architecture)"
    expect_eq Section comm "$(field Section)"
    expect_eq Priority optional "$(field Priority)"
    [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer is not 'name <address>': $(field Maintainer)"
    # dpkg-shlibdeps found the libraries that the binaries link against.
    depends=$(field Depends)
    for library in libc6 libtinfo6 libstdc++6 libpng16-16; do
      [[ ", $depends" == *", $library ("* ]] || fail "Depends lacks $library: $depends"
    done
    # The font of tintlab-picture's PNG pictures, which no library brings.
    [[ ", $depends," == *", console-data,"* ]] || fail "Depends lacks console-data: $depends"
    description=$(field Description)
    expect_eq "Description synopsis" "choose the screen colours of the BinkleyTerm mailer" "$(head -n 1 <<<"$description")"
    [ "$(wc -l <<<"$description")" -ge 4 ] || fail "Description has no paragraph: $description"
    ;;

  package.files)
    listing=$(dpkg-deb -c "$subject" | awk '{ print $1, $2, $6, $7, $8 }')
    expected="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/tintlab-dos
-rwxr-xr-x root/root ./usr/bin/tintlab-os2
-rwxr-xr-x root/root ./usr/bin/tintlab-picture
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/tintlab/
-rw-r--r-- root/root ./usr/share/doc/tintlab/README.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tintlab/copyright
drwxr-xr-x root/root ./usr/share/doc/tintlab/docs/
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/preview-bt260.svg
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/preview-xer1.svg
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/preview-xer5.svg
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/share-xer5-dos.png
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/share-xer5.ans
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/share-xer5.svg
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
lrwxrwxrwx root/root ./usr/share/man/man1/tintlab-dos.1.gz -> tintlab-os2.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/tintlab-os2.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/tintlab-picture.1.gz"
    [ "$(sed 's/ *$//' <<<"$listing")" = "$expected" ] ||
      fail "package contents differ:$(diff <(echo "$expected") <(sed 's/ *$//' <<<"$listing") || true)"
    unpack
    doc=$work/root/usr/share/doc/tintlab
    expect_in copyright "Copyright: 2026 the TintLab authors" "$(cat "$doc/copyright")"
    expect_in changelog "tintlab ($version) unstable; urgency=medium" "$(zcat "$doc/changelog.gz")"
    cmp -s "$doc/README.md" "$(dirname "$0")/../../README.md" || fail "the packaged README.md is not the repository's"
    # The binaries are stripped and hardened: PIE, read-only relocations
    # bound at start, stack protector and fortified functions.
    for program in tintlab-os2 tintlab-dos tintlab-picture; do
      binary=$work/root/usr/bin/$program
      expect_in "$program ELF type" "DYN (Position-Independent Executable file)" "$(readelf -h "$binary")"
      expect_in "$program dynamic flags" "BIND_NOW" "$(readelf -d "$binary")"
      expect_in "$program program headers" "GNU_RELRO" "$(readelf -lW "$binary")"
      symbols=$(readelf --dyn-syms -W "$binary")
      expect_in "$program symbols" "__stack_chk_fail" "$symbols"
      expect_in "$program symbols" "_chk@" "$(grep -v __stack_chk_fail <<<"$symbols")"
      readelf -SW "$binary" | grep -q '\.symtab' && fail "$program is not stripped"
    done
    ;;

  package.lintian)
    # No errors, and no warnings either: a new warning is either mended or
    # given a reasoned override.
    lintian --fail-on error,warning --tag-display-limit 0 "$subject" || fail "lintian found errors or warnings"
    ;;

  package.usage.os2 | package.usage.dos)
    unpack
    program=tintlab-${case_name##*.}
    err=$work/usage.err
    out=$("$work/root/usr/bin/$program" '?' 2>"$err" </dev/null) || fail "$program '?' exited with status $?"
    [ -s "$err" ] && fail "$program '?' wrote to stderr: $(cat "$err")"
    [ "$out" = "$usage_text" ] ||
      fail "$program '?' printed other than the usage text:$(diff <(echo "$usage_text") <(echo "$out") || true)"
    ;;

  package.manual.os2 | package.manual.dos)
    unpack
    page=$work/root/usr/share/man/man1/tintlab-${case_name##*.}.1.gz
    [ -f "$page" ] || fail "$page missing or a link that does not resolve"
    check_manual_text "man -l $(basename "$page")" "$(read_manual -l "$page")"
    ;;

  package.picture)
    # The packaged tintlab-picture writes each format, with the font that
    # the package depends on, and has its manual page.
    unpack
    picture=$work/root/usr/bin/tintlab-picture
    for name in xe5.ans xe5.svg xe5.png; do
      err=$work/picture.err
      "$picture" --dos --output "$work/$name" /XE5 2>"$err" </dev/null || fail "tintlab-picture $name: status $?: $(cat "$err")"
      [ -s "$err" ] && fail "tintlab-picture $name wrote to stderr: $(cat "$err")"
    done
    expect_eq "xe5.ans SAUCE" "SAUCE00BinkleyTerm XE-R5 colours" "$(tail -c 128 "$work/xe5.ans" | head -c 32)"
    expect_eq "xe5.svg" "<svg" "$(head -c 4 "$work/xe5.svg")"
    expect_eq "xe5.png" "89504e470d0a1a0a" "$(head -c 8 "$work/xe5.png" | od -An -tx1 | tr -d ' \n')"
    out=$("$picture" /XE5 2>&1 </dev/null) && fail "tintlab-picture without --output succeeded"
    expect_in "tintlab-picture without --output" "tintlab-picture: no output file given" "$out"
    text=$(read_manual -l "$work/root/usr/share/man/man1/tintlab-picture.1.gz")
    expect_in "tintlab-picture's manual, NAME" "tintlab-picture - draw BinkleyTerm colours as ANSI art, SVG or PNG" "$text"
    expect_in "tintlab-picture's manual, footer" "TintLab $version" "$text"
    ;;

  install.manual)
    # `cmake --install` of the plain build: man, whatis and apropos find the
    # page under both names.
    cmake --install "$subject" --prefix "$work/prefix" >/dev/null
    manpath=$work/prefix/share/man
    for name in tintlab-os2 tintlab-dos; do
      if ! found=$(man -M "$manpath" -w "$name" 2>&1); then
        fail "man -w $name: $found"
        continue
      fi
      check_manual_text "man $name" "$(read_manual -M "$manpath" "$name")"
    done
    man -M "$manpath" -w tintlab-picture >/dev/null 2>&1 || fail "man -w tintlab-picture found no page"
    mandb -q "$manpath" || fail "mandb could not index $manpath"
    expect_in whatis "tintlab-dos (1)      - choose the screen colours" "$(whatis -M "$manpath" tintlab-dos 2>&1)"
    apropos=$(apropos -M "$manpath" BinkleyTerm 2>&1)
    expect_in apropos "tintlab-os2 (1)" "$apropos"
    expect_in apropos "tintlab-dos (1)" "$apropos"
    expect_in apropos "tintlab-picture (1)" "$apropos"
    ;;

  run.quiet-build)
    # From another directory: the program's output alone, no build chatter;
    # and the plain test build is not reconfigured (its cache unchanged).
    cache=$subject/build/CMakeCache.txt
    before=$( [ -f "$cache" ] && md5sum <"$cache" || echo none)
    cd "$work"
    err=$work/run.err
    out=$(bash "$subject/scripts/run.sh" '?' 2>"$err" </dev/null) || fail "run.sh '?' exited with status $?"
    [ -s "$err" ] && fail "run.sh '?' wrote to stderr: $(cat "$err")"
    [ "$out" = "$usage_text" ] || fail "run.sh '?' printed other than the usage text:$(diff <(echo "$usage_text") <(echo "$out") || true)"
    out=$(TINTLAB_PROGRAM=tintlab-dos bash "$subject/scripts/run.sh" '-?' 2>&1 </dev/null) || fail "run.sh (DOS) exited with status $?"
    [ "$out" = "$usage_text" ] || fail "TINTLAB_PROGRAM=tintlab-dos run.sh '-?' printed other than the usage text: $out"
    after=$( [ -f "$cache" ] && md5sum <"$cache" || echo none)
    expect_eq "build/CMakeCache.txt after run.sh" "$before" "$after"
    [ -n "$(ls -A "$work" | grep -v '^run.err$')" ] && fail "run.sh left files in the caller's directory: $(ls -A "$work")"
    ;;

  run.caller-directory)
    # A relative path is the caller's: README.md exists in the repository but
    # not here, so the program must say it cannot read it (had it looked in
    # the repository, the editor would start and the time limit end it; run.sh
    # has built already). The
    # argument arrives exactly as given. In a pseudo-terminal of 80x25, so
    # that the terminal checks pass whichever comes first.
    cd "$work"
    for argument in README.md ' two  blanks/*.cfg'; do
      quoted=$(printf '%q' "$argument")
      out=$(timeout 30 script -qec "stty rows 25 cols 80; TERM=xterm bash $(printf '%q' "$subject/scripts/run.sh") $quoted" /dev/null </dev/null 2>&1) || true
      expect_in "run.sh $quoted from $work" "cannot read configuration file \"$argument\": No such file or directory" "$out"
    done
    ;;

  *)
    echo "ScriptsTest.sh: unknown case $case_name" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$case_name: $failures check(s) failed" >&2
  exit 1
fi
rm -rf "$work"
echo "$case_name: passed"
