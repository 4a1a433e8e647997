#!/usr/bin/env bash
# The README's examples as a newcomer pastes them: every block fenced "```sh"
# (not "```sh setup", the commands for a fresh machine, nor "```sh device",
# which need a real device), in README order, in one fresh `bash -e` with an
# empty environment, from a scratch folder whose build/bin holds the built
# programs. Every block must exit 0 and stop the simulators it started.
#   readme_examples.sh README.md BIN_DIR
set -euo pipefail
readme=$(realpath "${1:?usage: readme_examples.sh README.md BIN_DIR}")
bin=$(realpath "${2:?usage: readme_examples.sh README.md BIN_DIR}")
scratch=$(mktemp -d)
links=$scratch/links
: >"$links"
cleanup() {  # a failed block leaves its simulators running: their links end them
    while IFS= read -r link; do
        [ -L "$link" ] && rm -f "$link"
    done <"$links"
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "readme_examples: $*" >&2; exit 1; }

# build/bin as the README names it; orven-devsim notes each link it is given.
mkdir -p "$scratch/build/bin" "$scratch/home"
for program in "$bin"/orven-*; do ln -s "$program" "$scratch/build/bin/"; done
rm "$scratch/build/bin/orven-devsim"
cat >"$scratch/build/bin/orven-devsim" <<WRAP
#!/bin/sh
prev=
for a in "\$@"; do
    [ "\$prev" = --link ] && printf '%s\n' "\$a" >>"$links"
    prev=\$a
done
exec "$bin/orven-devsim" "\$@"
WRAP
chmod +x "$scratch/build/bin/orven-devsim"

# The blocks, each preceded by a line naming it on standard error.
script=$scratch/examples.sh
awk -v out="$script" '
    match($0, /^ *```/) {
        if (open) { open = 0; next }
        open = 1; indent = RLENGTH - 3; info = substr($0, RLENGTH + 1)
        run = info == "sh"
        if (run) { n++; printf "echo \"== README block %d (line %d)\" >&2\n", n, NR + 1 > out }
        next
    }
    open && run { print substr($0, indent + 1) > out }
    END { if (n == 0) exit 1 }' "$readme" || fail "no example blocks in $readme"

(cd "$scratch" && env -i PATH=/usr/bin:/bin HOME="$scratch/home" LANG=C.UTF-8 bash -e "$script") \
    || fail "an example failed (the last block named above)"
while IFS= read -r link; do
    [ -e "$link" ] || [ -L "$link" ] && fail "the examples left the simulator of $link running"
done <"$links"
echo "readme_examples: $(grep -c '^echo "== README block' "$script") blocks ran, every one exit 0"
