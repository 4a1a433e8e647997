#!/bin/sh
# Writes help2man's include file for orven-cli: one section per verb with the
# verb's own --help as the program prints it.
#   verb-usage.sh PATH/TO/orven-cli > FILE
set -eu
cli=$1
roff() { sed 's/\\/\\e/g; s/-/\\-/g; s/^[.'\'']/\\\&&/'; }
echo '[VERBS]'
"$cli" --help | sed -n 's/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' | while read -r verb; do
    echo ".SS $verb"
    echo '.nf'
    "$cli" "$verb" --help | roff
    echo '.fi'
done
echo '[SEE ALSO]'
echo '.BR orven\-devsim (1),'
echo '.BR orven\-config (1)'
