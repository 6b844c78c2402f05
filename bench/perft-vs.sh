#!/usr/bin/env bash
# Times two xiangqi-perft builds side by side on one core over the positions of perft-set.tsv:
#   bench/perft-vs.sh OLD_BINARY NEW_BINARY [RUNS] [CPU]
# Each position runs OLD, NEW, OLD, NEW ... RUNS times each (default 3) on CPU (default 1); the
# table gives each one's median Mnps and NEW / OLD. Both must count the same nodes.
set -euo pipefail
old=${1:?usage: perft-vs.sh OLD NEW [RUNS] [CPU]}
new=${2:?usage: perft-vs.sh OLD NEW [RUNS] [CPU]}
runs=${3:-3}
cpu=${4:-1}
set_file="$(dirname "$0")/perft-set.tsv"

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }

printf '%-18s %5s %12s %10s %10s %7s\n' position depth nodes "old Mnps" "new Mnps" new/old
while IFS=$'\t' read -r name depth fen; do
    [[ -z $name || $name == \#* ]] && continue
    old_nps=() new_nps=()
    for _ in $(seq "$runs"); do
        o=$(taskset -c "$cpu" "$old" --fen "$fen" "$depth")
        n=$(taskset -c "$cpu" "$new" --fen "$fen" "$depth")
        if [ "$(field nodes <<<"$o")" != "$(field nodes <<<"$n")" ]; then
            echo "$name: the two builds count differently: $o / $n" >&2
            exit 1
        fi
        old_nps+=("$(field nps <<<"$o")") new_nps+=("$(field nps <<<"$n")")
    done
    om=$(printf '%s\n' "${old_nps[@]}" | median)
    nm=$(printf '%s\n' "${new_nps[@]}" | median)
    awk -v name="$name" -v depth="$depth" -v nodes="$(field nodes <<<"$n")" -v o="$om" -v n="$nm" \
        'BEGIN { printf "%-18s %5s %12s %10.1f %10.1f %7.2f\n", name, depth, nodes, o / 1e6, n / 1e6, n / o }'
done <"$set_file"
