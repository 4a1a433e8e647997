#!/usr/bin/env bash
# Checks a built package without installing it: unpacks it into a scratch
# folder, looks for the files a desktop needs, runs the unpacked orven-cli
# against the unpacked orven-devsim on a pseudo-terminal, starts the unpacked
# window offscreen, and tries the bash completion.
#   packaging/check-package.sh build-pkg/orven-configurator_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "${1:?usage: check-package.sh FILE.deb}")
scratch=$(mktemp -d)
devsim_pid=""
cleanup() {
    [ -n "$devsim_pid" ] && kill "$devsim_pid" 2>/dev/null && wait "$devsim_pid" 2>/dev/null
    rm -rf "$scratch"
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

# The unpacked programs against each other: a Brill detected, written, read back.
export ORVEN_PAUSE_SCALE=0
port=$scratch/brill
"$bin/orven-devsim" --model brill --link "$port" >"$scratch/devsim.out" &
devsim_pid=$!
for _ in $(seq 100); do
    [ -e "$port" ] && break
    kill -0 "$devsim_pid" 2>/dev/null || fail "orven-devsim ended"
    sleep 0.1
done
[ -e "$port" ] || fail "orven-devsim made no port"
detected=$("$bin/orven-cli" detect --port "$port" 2>/dev/null)
[ "$detected" = "8 Brill" ] || fail "detect answered \"$detected\""
"$bin/orven-cli" write --device brill --port "$port" --set Apn=check.example >/dev/null 2>&1 \
    || fail "write failed"
"$bin/orven-cli" read --device brill --port "$port" --json 2>/dev/null | grep -q '"Apn":"check.example"' \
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
    complete_line "$@" | grep -qxF -- "$offer" || fail "completion of \"$*\" does not offer $offer"
}
expect_offer read orven-cli re
expect_offer brill orven-cli read --device br
expect_offer --show-secrets orven-cli read --device brill --sh
expect_offer Apn= orven-cli write --device brill --set Ap
expect_offer Port2Meter= orven-cli write --device quill --set Port2M
expect_offer Password= orven-cli write --device brill --set-file Pa
expect_offer upload orven-cli tibor up
expect_offer 'Dorn/Quill' orven-cli cable --device Do
expect_offer 'RS232\ \(RJ45\)' orven-cli cable --device Dorn/Quill --interface RS2
expect_offer Ulvo orven-cli cable --device Dorn/Quill --interface "'RS232 (RJ45)'" --meter Ul
expect_offer RS485 orven-cli cable --device Dorn/Quill --interface "'RS232 (RJ45)'" --meter СПТ-941 --meter-interface RS4
expect_offer quill orven-devsim --model qu
expect_offer --banner-delay orven-devsim --banner-d
echo "check-package: $(basename "$deb") unpacks, runs and completes"
