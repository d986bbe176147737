#!/usr/bin/env bash
# Plays a fixed matrix of ludo-sim runs (every kind, seat count, mode and variant) and
# writes their logs under OUT, one folder per run. Two trees from two builds compare
# with `diff -r`: a change that must keep behaviour keeps them byte-identical.
#   scripts/sim_matrix.sh SIM_BINARY OUT
set -euo pipefail
sim="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"
run() {
  local name="$1"
  shift
  "$sim" --games 3 --log-dir "$out/$name" "$@" | sed "s/ games_per_second=.*//" >"$out/$name.summary"
}
for mode in classic master quick; do
  for variant in classic timer skill; do
    run "offline-2-$mode-$variant" --kind offline --seats 2 --mode "$mode" --variant "$variant" --seed 11
    run "offline-4-$mode-$variant" --kind offline --seats 4 --mode "$mode" --variant "$variant" --seed 12 --difficulty medium
    run "local-3-$mode-$variant" --kind local --seats 3 --mode "$mode" --variant "$variant" --seed 13
    run "online-2-$mode-$variant" --kind online --seats 2 --humans 2 --mode "$mode" --variant "$variant" --seed 14 --idle 0.05
    run "online-4-$mode-$variant" --kind online --seats 4 --humans 2 --mode "$mode" --variant "$variant" --seed 15 --jitter 30 --fee 10
  done
done
run local-2-easy --kind local --seats 2 --seed 16
run local-4 --kind local --seats 4 --seed 17 --idle 0.2
run online-4-one-human --kind online --seats 4 --humans 1 --seed 18 --difficulty easy
run online-4-all-human --kind online --seats 4 --humans 4 --seed 19 --latency 120 --jitter 80
run online-2-fee --kind online --seats 2 --humans 1 --seed 20 --fee 50
echo "sim matrix: $(ls "$out" | grep -c summary) runs in $out"
