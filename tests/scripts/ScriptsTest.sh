#!/usr/bin/env bash
# One case of the script tests (see CMakeLists.txt beside this file):
#   bash ScriptsTest.sh CASE SUBJECT VERSION ARCH SCRATCH
# SUBJECT is the .deb for the package.* cases (the repository for
# package.build), a build directory for
# install.manual and the repository for the others (build.*, manual.*,
# deps.*, run.*). Each case works in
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

# Stand-ins for dpkg-query and apt-get in $fakes/bin: dpkg-query reports the
# status that $fakes/status gives a package ("NAME STATUS" lines, "* STATUS"
# for every other; else installed), apt-get notes its arguments in
# $fakes/apt.log.
fakes=$work.fakes
fake_package_manager() {
  mkdir -p "$fakes/bin"
  : >"$fakes/status"
  : >"$fakes/apt.log"
  cat >"$fakes/bin/dpkg-query" <<EOF
#!/bin/sh
for last; do :; done
line=\$(grep -F "\$last " "$fakes/status" | grep "^\$last " || grep '^\\* ' "$fakes/status")
if [ -n "\$line" ]; then printf '%s' "\${line#* }"; else printf 'install ok installed'; fi
EOF
  cat >"$fakes/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$fakes/apt.log"
EOF
  chmod +x "$fakes/bin/dpkg-query" "$fakes/bin/apt-get"
}

# Holds dpkg's frontend lock as apt and dpkg take it (an fcntl lock) for
# the given seconds, in the background (its process id in $holder); returns
# once the lock is held.
hold_dpkg_lock() {
  rm -f "$work/held"
  perl -MFcntl -e '
    open(my $f, "+<", "/var/lib/dpkg/lock-frontend") or die "open: $!";
    my $lock = pack("s s x4 q q l x4", F_WRLCK, 0, 0, 0, 0);
    fcntl($f, F_SETLKW, $lock) or die "lock: $!";
    open(my $ready, ">", $ARGV[1]) or die "ready: $!";
    close($ready);
    sleep($ARGV[0]);' "$1" "$work/held" &
  holder=$!
  local tries=0
  until [ -e "$work/held" ]; do
    tries=$((tries + 1))
    kill -0 "$holder" 2>/dev/null && [ "$tries" -le 600 ] || { fail "could not take dpkg's lock within 60 s"; break; }
    sleep 0.1
  done
}

unpack() {
  dpkg -x "$subject" "$work/root"
}

case $case_name in
  package.build)
    # The package built; what package.sh prints is the package's name and
    # nothing else (no build lines, no CPack progress, no lintian notice).
    out=$(cd "$work" && bash "$subject/scripts/package.sh" 2>&1 </dev/null) || fail "package.sh failed: $out"
    expect_eq "package.sh's output" "build-package/tintlab_${version}_${arch}.deb" "$out"
    ;;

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
-rwxr-xr-x root/root ./usr/bin/tintlab-apply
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
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/apply.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/development.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/dos.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/install.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/performance.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/picture.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/preview-bt260.svg
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/preview-xer1.svg
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/preview-xer5.svg
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/saving.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/share-xer5-dos.png
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/share-xer5.ans
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/share-xer5.svg
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/terminals.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/testing.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/usage.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/web-share-xer5.png
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/web.md
-rw-r--r-- root/root ./usr/share/doc/tintlab/docs/windows.md
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/tintlab-apply.1.gz
lrwxrwxrwx root/root ./usr/share/man/man1/tintlab-dos.1.gz -> tintlab-os2.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/tintlab-os2.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/tintlab-picture.1.gz
lrwxrwxrwx root/root ./usr/share/man/man1/tintlab.1.gz -> tintlab-os2.1.gz"
    [ "$(sed 's/ *$//' <<<"$listing")" = "$expected" ] ||
      fail "package contents differ:$(diff <(echo "$expected") <(sed 's/ *$//' <<<"$listing") || true)"
    unpack
    doc=$work/root/usr/share/doc/tintlab
    copyright=$(cat "$doc/copyright")
    expect_in copyright "Copyright: 2026 the TintLab authors" "$copyright"
    expect_in copyright "License: Expat" "$copyright"
    # The licence's text is the repository's LICENSE, word for word.
    words() { tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//'; }
    licence=$(sed -n '/^Permission/,$p' "$(dirname "$0")/../../LICENSE" | words)
    packaged=$(sed -n '/^License: Expat$/,$p' "$doc/copyright" | sed '1,/^License: Expat$/d' |
      sed -n '/^ Permission/,$p' | sed 's/^ \.$//' | words)
    [ -n "$licence" ] && [ "$licence" = "$packaged" ] ||
      fail "the copyright file's Expat text is not LICENSE's:$(diff <(echo "$licence" | fold -sw 72) <(echo "$packaged" | fold -sw 72) || true)"
    expect_in changelog "tintlab ($version) unstable; urgency=medium" "$(zcat "$doc/changelog.gz")"
    cmp -s "$doc/README.md" "$(dirname "$0")/../../README.md" || fail "the packaged README.md is not the repository's"
    # The binaries are stripped and hardened: PIE, read-only relocations
    # bound at start, stack protector and fortified functions.
    for program in tintlab-os2 tintlab-dos tintlab-picture tintlab-apply; do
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
    allow_root=()
    [ "$(id -u)" -eq 0 ] && allow_root=(--allow-root)
    out=$(lintian "${allow_root[@]}" --fail-on error,warning --tag-display-limit 0 "$subject" 2>&1) ||
      fail "lintian found errors or warnings: $out"
    expect_eq "lintian's output" "" "$out"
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

  package.manual.os2 | package.manual.dos | package.manual.tintlab)
    # Under each program's name and under the package's.
    unpack
    name=${case_name##*.}
    [ "$name" = tintlab ] || name=tintlab-$name
    page=$work/root/usr/share/man/man1/$name.1.gz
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

  package.apply)
    # The packaged tintlab-apply puts the line into a configuration file,
    # keeps the old one, and has its manual page.
    unpack
    apply=$work/root/usr/bin/tintlab-apply
    printf '; Colour configuration created by TintLab %s\r\nColors 31 27 26 30 23 29 63 79\r\n' "$version" >"$work/colours.cfg"
    printf 'Port 2\r\nColors 112 9 10 11 14 12 48 7\r\nBaud 38400\r\n' >"$work/binkley.cfg"
    out=$(cd "$work" && "$apply" colours.cfg binkley.cfg 2>&1 </dev/null) || fail "tintlab-apply: status $?: $out"
    expect_eq "tintlab-apply's line" "binkley.cfg, line 2: Colors 112 9 10 11 14 12 48 7 -> Colors 31 27 26 30 23 29 63 79" "$out"
    expect_eq "the applied file" "Port 2|Colors 31 27 26 30 23 29 63 79|Baud 38400|" "$(tr -d '\r' <"$work/binkley.cfg" | tr '\n' '|')"
    expect_eq "the kept file" "Port 2|Colors 112 9 10 11 14 12 48 7|Baud 38400|" "$(tr -d '\r' <"$work/binkley.cfg.bak" | tr '\n' '|')"
    status=0
    out=$("$apply" 2>&1 </dev/null) || status=$?
    expect_eq "tintlab-apply without names: status" 2 "$status"
    expect_in "tintlab-apply without names" "Usage: tintlab-apply [--os2|--dos] [--force] FROM INTO" "$out"
    text=$(read_manual -l "$work/root/usr/share/man/man1/tintlab-apply.1.gz")
    expect_in "tintlab-apply's manual, NAME" "tintlab-apply - put BinkleyTerm colours into Binkley.Cfg itself" "$text"
    expect_in "tintlab-apply's manual, footer" "TintLab $version" "$text"
    ;;

  install.manual)
    # `cmake --install` of the plain build: man, whatis and apropos find the
    # page under both names, and man under the package's.
    cmake --install "$subject" --prefix "$work/prefix" >/dev/null
    manpath=$work/prefix/share/man
    for name in tintlab-os2 tintlab-dos tintlab; do
      if ! found=$(man -M "$manpath" -w "$name" 2>&1); then
        fail "man -w $name: $found"
        continue
      fi
      check_manual_text "man $name" "$(read_manual -M "$manpath" "$name")"
    done
    man -M "$manpath" -w tintlab-picture >/dev/null 2>&1 || fail "man -w tintlab-picture found no page"
    man -M "$manpath" -w tintlab-apply >/dev/null 2>&1 || fail "man -w tintlab-apply found no page"
    mandb -q "$manpath" || fail "mandb could not index $manpath"
    expect_in whatis "tintlab-dos (1)      - choose the screen colours" "$(whatis -M "$manpath" tintlab-dos 2>&1)"
    apropos=$(apropos -M "$manpath" BinkleyTerm 2>&1)
    expect_in apropos "tintlab-os2 (1)" "$apropos"
    expect_in apropos "tintlab-dos (1)" "$apropos"
    expect_in apropos "tintlab-picture (1)" "$apropos"
    expect_in apropos "tintlab-apply (1)" "$apropos"
    ;;

  build.makefiles)
    # The plain CMake commands with the default generator, as a packager or
    # an IDE runs them; then `cmake --install`, which copies nothing from a
    # build that lacks a file, and the uninstall target, which leaves no
    # file behind.
    build=$work/build prefix=$work/prefix
    log=$work/build.log
    export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-6}
    cmake -S "$subject" -B "$build" >"$log" 2>&1 || fail "configure failed: $(tail -n 20 "$log")"
    expect_eq generator "CMAKE_GENERATOR:INTERNAL=Unix Makefiles" "$(grep '^CMAKE_GENERATOR:' "$build/CMakeCache.txt")"
    # The programs alone, as scripts/run.sh builds them: no manual page yet.
    cmake --build "$build" --target tintlab-os2 tintlab-dos >"$log" 2>&1 ||
      fail "building the programs failed: $(tail -n 20 "$log")"
    if out=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
      fail "an install without the manual page succeeded: $out"
    fi
    # (CMake breaks its message into lines.)
    expect_in "install without the manual page" "Nothing installed: $build/man/tintlab-os2.1.gz has not been built." \
      "$(tr -s ' \n' ' ' <<<"$out")"
    [ -e "$prefix" ] && fail "an install that failed left files: $(find "$prefix")"
    cmake --build "$build" >"$log" 2>&1 || fail "cmake --build failed: $(tail -n 20 "$log")"
    cmake --install "$build" --prefix "$prefix" >"$log" 2>&1 || fail "cmake --install failed: $(cat "$log")"
    installed=$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%p %y\n' | sort)
    expect_eq "installed files" "./bin/tintlab-apply f
./bin/tintlab-dos f
./bin/tintlab-os2 f
./bin/tintlab-picture f
./share/man/man1/tintlab-apply.1.gz f
./share/man/man1/tintlab-dos.1.gz l
./share/man/man1/tintlab-os2.1.gz f
./share/man/man1/tintlab-picture.1.gz f
./share/man/man1/tintlab.1.gz l" "$installed"
    out=$("$prefix/bin/tintlab-dos" '?' 2>&1 </dev/null) || fail "the installed tintlab-dos '?' failed: $out"
    [ "$out" = "$usage_text" ] || fail "the installed tintlab-dos '?' printed other than the usage text: $out"
    check_manual_text "man tintlab" "$(read_manual -M "$prefix/share/man" tintlab)"
    cmake --build "$build" --target uninstall >"$log" 2>&1 || fail "the uninstall target failed: $(cat "$log")"
    left=$(find "$prefix" \( -type f -o -type l \) 2>/dev/null)
    expect_eq "files left after the uninstall" "" "$left"
    ;;

  manual.locales)
    # The page renders without a warning whatever the locale: groff with
    # every warning, and man as a user reads it; the filled square where the
    # device has it, words where it has not.
    page=$subject/tintlab.1
    for locale in C C.UTF-8; do
      err=$(LC_ALL=$locale groff -man -t -ww -z "$page" 2>&1) || fail "groff in $locale failed: $err"
      expect_eq "groff -ww in $locale" "" "$err"
      text=$(LANG=$locale LC_ALL= MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err" | tr -s ' \n' ' ')
      expect_eq "man --warnings in $locale" "" "$(cat "$work/man.err")"
      if [ "$locale" = C ]; then square="a filled square"; else square="■"; fi
      expect_in "man in $locale" "is echoed as $square, and" "$text"
      expect_in "man in $locale, which program" "Choose tintlab-dos when your mailer runs on DOS: bit 7 of an attribute blinks." "$text"
    done
    # tintlab-apply's page, likewise without a warning.
    page=$subject/tintlab-apply.1
    for locale in C C.UTF-8; do
      err=$(LC_ALL=$locale groff -man -t -ww -z "$page" 2>&1) || fail "groff in $locale failed on tintlab-apply.1: $err"
      expect_eq "groff -ww in $locale, tintlab-apply.1" "" "$err"
      text=$(LANG=$locale LC_ALL= MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err" | tr -s ' \n' ' ')
      expect_eq "man --warnings in $locale, tintlab-apply.1" "" "$(cat "$work/man.err")"
      expect_in "man in $locale, tintlab-apply.1" "The old content of into is always kept as into.bak beside it" "$text"
    done
    ;;

  run.quiet-build)
    # From another directory: the program's output alone, no build chatter;
    # and the plain test build is not reconfigured (its cache unchanged).
    cache=$subject/build/CMakeCache.txt
    before=$( [ -f "$cache" ] && md5sum <"$cache" || echo none)
    # No package manager at test time, though every package looked missing
    # (the test command installs them before its first stage).
    fake_package_manager
    echo '* unknown ok not-installed' >"$fakes/status"
    cd "$work"
    err=$work/run.err
    # The first run may have to build, and then says so in one line; the
    # second has nothing to build and says nothing.
    for run in first second; do
      out=$(PATH=$fakes/bin:$PATH bash "$subject/scripts/run.sh" '?' 2>"$err" </dev/null) ||
        fail "run.sh '?' exited with status $?"
      if [ "$run" = first ] && [ -s "$err" ]; then
        expect_eq "run.sh's line when it builds" "run.sh: building TintLab in build-run/ (a minute or two the first time)..." "$(cat "$err")"
      elif [ -s "$err" ]; then
        fail "run.sh '?' wrote to stderr with nothing to build: $(cat "$err")"
      fi
      [ "$out" = "$usage_text" ] || fail "run.sh '?' printed other than the usage text:$(diff <(echo "$usage_text") <(echo "$out") || true)"
    done
    expect_eq "apt-get calls by run.sh" "" "$(cat "$fakes/apt.log")"
    # The other programs by name: the picture of the README's first command.
    TINTLAB_PROGRAM=tintlab-picture bash "$subject/scripts/run.sh" --output "$work/shot.svg" /XE5 2>"$err" </dev/null ||
      fail "TINTLAB_PROGRAM=tintlab-picture run.sh exited with status $?: $(cat "$err")"
    grep -q '<svg' "$work/shot.svg" || fail "TINTLAB_PROGRAM=tintlab-picture run.sh wrote no SVG"
    rm -f "$work/shot.svg"
    out=$(TINTLAB_PROGRAM=tintlab-nothing bash "$subject/scripts/run.sh" 2>&1 </dev/null) && fail "run.sh took an unknown program"
    expect_in "run.sh with an unknown program" 'TINTLAB_PROGRAM must be one of' "$out"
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

  deps.installed-states)
    # Only what dpkg does not have installed is installed: a package with
    # its triggers still pending, awaited, or held counts as there.
    fake_package_manager
    # The status of g++ | whom apt-get installs.
    while IFS='|' read -r status expected; do
      printf 'g++ %s\n' "$status" >"$fakes/status"
      : >"$fakes/apt.log"
      # (Should another package manager run meanwhile, deps.sh waits for it.)
      out=$(PATH=$fakes/bin:$PATH bash "$subject/scripts/deps.sh" build 2>&1) ||
        fail "deps.sh with g++ \"$status\" failed: $out"
      if [ "$expected" = none ]; then
        expect_eq "apt-get calls with g++ \"$status\"" 0 "$(grep -c '' "$fakes/apt.log" || true)"
      else
        expect_in "apt-get with g++ \"$status\"" "install -y -qq --no-install-recommends $expected" "$(cat "$fakes/apt.log")"
        expect_in "deps.sh with g++ \"$status\"" "Installing: $expected" "$out"
      fi
    done <<'TABLE'
install ok installed|none
install ok triggers-pending|none
install ok triggers-awaited|none
hold ok installed|none
install ok half-configured|g++
install ok unpacked|g++
deinstall ok config-files|g++
unknown ok not-installed|g++
TABLE
    ;;

  deps.held-lock)
    # Another package manager holds dpkg's lock: deps.sh says that it waits
    # and installs once the lock is free; it gives up, saying why, when the
    # lock stays held beyond its limit. The real lock, held for seconds only.
    if [ ! -w /var/lib/dpkg/lock-frontend ]; then
      echo "Skipped: holding dpkg's lock needs root"
      rm -rf "$work"
      exit 77
    fi
    fake_package_manager
    printf 'g++ unknown ok not-installed\n' >"$fakes/status"
    # label : seconds held : the wait's limit : deps.sh's status
    for case in "waits:4:30:0" "gives up:4:1:1"; do
      IFS=: read -r label hold limit status <<<"$case"
      : >"$fakes/apt.log"
      hold_dpkg_lock "$hold"
      start=$SECONDS
      rc=0
      out=$(PATH=$fakes/bin:$PATH TINTLAB_APT_LOCK_WAIT=$limit bash "$subject/scripts/deps.sh" build 2>&1) || rc=$?
      wait "$holder" || true
      expect_eq "$label: deps.sh's status" "$status" "$rc"
      expect_in "$label: deps.sh's output" "another package manager is running (perl, process $holder, holds /var/lib/dpkg/lock-frontend); waiting up to $limit s" "$out"
      if [ "$status" -eq 0 ]; then
        [ $((SECONDS - start)) -ge 2 ] || fail "$label: deps.sh did not wait for the lock: $out"
        expect_in "$label: apt-get" "-o DPkg::Lock::Timeout=$limit install -y -qq --no-install-recommends g++" "$(cat "$fakes/apt.log")"
      else
        expect_in "$label: deps.sh's output" "gave up after 1 s: perl (process $holder) still holds /var/lib/dpkg/lock-frontend." "$out"
        expect_eq "$label: apt-get calls" 0 "$(grep -c '' "$fakes/apt.log" || true)"
      fi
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
rm -rf "$work" "$fakes"
echo "$case_name: passed"
