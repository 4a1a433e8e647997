#!/usr/bin/env bash
# Checks a built package without installing it: unpacks it into a scratch
# folder, looks for the files a desktop needs, reads the manual pages as man
# shows them under a UTF-8 locale, runs the unpacked orven-cli against the
# unpacked orven-devsim on a pseudo-terminal, starts the unpacked window
# offscreen, and tries the bash completion.
#   packaging/check-package.sh build-pkg/orven-configurator_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "${1:?usage: check-package.sh FILE.deb}")
scratch=$(mktemp -d)
cleanup() {
    rm -rf "$scratch"  # with the simulator's link, which ends the simulator
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

root=$scratch/root
dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
bin=$root/usr/bin
share=$root/usr/share

for program in orven-config orven-cli orven-devsim; do
    [ -x "$bin/$program" ] || fail "$program missing"
    answer=$(QT_QPA_PLATFORM=offscreen "$bin/$program" --version)
    [ "$answer" = "$program $version" ] || fail "$program --version: \"$answer\", not \"$program $version\""
    gzip -t "$share/man/man1/$program.1.gz" || fail "manual page of $program"
done
desktop=$share/applications/orven-config.desktop
for key in Name Comment 'Comment\[ru\]' Categories Icon; do
    grep -q "^$key=." "$desktop" || fail "desktop entry without $key"
done
for size in 16 22 24 32 48 64 128 256; do
    [ -s "$share/icons/hicolor/${size}x$size/apps/orven-config.png" ] || fail "no ${size}x$size icon"
done
[ -s "$share/icons/hicolor/scalable/apps/orven-config.svg" ] || fail "no scalable icon"

# Control fields: bash completion recommended; every list item of the
# description indented alike (two spaces: shown as it is).
grep -qw bash-completion <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "bash-completion not recommended"
item=$(dpkg-deb -f "$deb" Description | grep -m1 '^ [*]' || true)
[ -z "$item" ] || fail "description item indented by one space: \"$item\""

# Manual pages as man shows them under a UTF-8 locale: no text turned into
# question marks, and what the program does, examples and its environment.
for program in orven-config orven-cli orven-devsim; do
    page=$(LC_ALL=C.UTF-8 MANWIDTH=120 man -l "$share/man/man1/$program.1.gz" 2>/dev/null)
    run=$(grep -m1 -e '??' <<<"$page" || true)
    [ -z "$run" ] || fail "manual page of $program: \"$run\""
    for section in DESCRIPTION EXAMPLES ENVIRONMENT; do
        grep -q "^$section" <<<"$page" || fail "manual page of $program without $section"
    done
done
grep -q ORVEN_PROFILE <<<"$(LC_ALL=C.UTF-8 man -l "$share/man/man1/orven-cli.1.gz" 2>/dev/null)" \
    || fail "manual page of orven-cli does not name ORVEN_PROFILE"

# The unpacked programs against each other: a Brill detected, written, read back.
export ORVEN_PAUSE_SCALE=0
port=$scratch/brill
"$bin/orven-devsim" --model brill --link "$port" --background >"$scratch/devsim.out" \
    || fail "orven-devsim --background failed"
[ -e "$port" ] || fail "orven-devsim --background returned before its port was ready"
detected=$("$bin/orven-cli" detect --port "$port" 2>/dev/null)
[ "$detected" = "8 Brill" ] || fail "detect answered \"$detected\""
"$bin/orven-cli" write --device brill --port "$port" --set Apn=check.example >/dev/null 2>&1 \
    || fail "write failed"
grep -q '"Apn":"check.example"' <<<"$("$bin/orven-cli" read --device brill --port "$port" --json 2>/dev/null)" \
    || fail "the written APN was not read back"

# The diagram export, through the drawing module the package installs.
"$bin/orven-cli" cable --device Vanta --interface "rs232 ПОРТ1" --meter спт-941 --png "$scratch/cable.png" \
    >/dev/null || fail "orven-cli cable failed"
[ -s "$scratch/cable.png" ] || fail "orven-cli cable drew no diagram"

# The window starts from the package and draws itself.
QT_QPA_PLATFORM=offscreen "$bin/orven-config" --demo --screenshot "$scratch/window.png"
[ -s "$scratch/window.png" ] || fail "orven-config drew no window"

# Completion: verbs, device names, options, simulated models.
complete_line() {  # complete_line COMMAND WORD...: the offers for the last word
    PATH=$bin:$PATH bash -c '
        source "$1/orven-cli"; source "$1/orven-devsim"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        case $1 in orven-cli) _orven_cli ;; orven-devsim) _orven_devsim ;; esac
        printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions" "$@"
}
expect_offer() {  # expect_offer OFFER COMMAND WORD...
    local offer=$1
    shift
    # Taken whole first: grep -q leaving early would end the writer with
    # SIGPIPE, which pipefail reports as a failure.
    local offers
    offers=$(complete_line "$@")
    grep -qxF -- "$offer" <<<"$offers" || fail "completion of \"$*\" does not offer $offer"
}
expect_no_offer() {  # expect_no_offer WORD COMMAND WORD...
    local word=$1
    shift
    local offers
    offers=$(complete_line "$@")
    ! grep -qxF -- "$word" <<<"$offers" || fail "completion of \"$*\" offers $word"
}
expect_offer read orven-cli re
expect_offer brill orven-cli read --device br
expect_offer brill orven-cli write --device ''
expect_no_offer tibor orven-cli write --device ''
expect_offer --show-secrets orven-cli read --device brill --sh
expect_offer Apn= orven-cli write --device brill --set Ap
expect_offer Port2Meter= orven-cli write --device quill --set Port2M
expect_offer set orven-cli ini s
expect_offer Keepalive= orven-cli ini set f.ini --device vanta --set Keep
expect_offer Password= orven-cli write --device brill --set-file Pa
expect_offer upload orven-cli tibor up
expect_offer 'Dorn/Quill' orven-cli cable --device Do
expect_offer 'RS232\ \(RJ45\)' orven-cli cable --device Dorn/Quill --interface RS2
expect_offer Ulvo orven-cli cable --device Dorn/Quill --interface "'RS232 (RJ45)'" --meter Ul
expect_offer RS485 orven-cli cable --device Dorn/Quill --interface "'RS232 (RJ45)'" --meter СПТ-941 --meter-interface RS4
expect_offer quill orven-devsim --model qu
expect_offer --banner-delay orven-devsim --banner-d
echo "check-package: $(basename "$deb") unpacks, runs and completes"
