#!/bin/sh
# Puts the pieces on the board at their starting points, both sets, and a close-up of every
# piece, so the artwork can be judged the way a player sees it. Needs ImageMagick.
#   tools/art/contact-sheet.sh PICTURES_DIR OUT_PREFIX   (writes OUT_PREFIX-cartoon.png etc.)
set -eu
pics=$1
prefix=$2

sheet() { # suffix output
    suffix=$1
    output=$2
    set -- "$pics/BOARD.bmp"
    for place in 0:0:ROOK_R 1:0:KNIGHT_R 2:0:ELEPHANT_R 3:0:GUARD_R 4:0:KING_R 5:0:GUARD_R \
        6:0:ELEPHANT_R 7:0:KNIGHT_R 8:0:ROOK_R 1:2:CANNON_R 7:2:CANNON_R 0:3:PAWN_R 2:3:PAWN_R \
        4:3:PAWN_R 6:3:PAWN_R 8:3:PAWN_R 0:9:ROOK_G 1:9:KNIGHT_G 2:9:ELEPHANT_G 3:9:GUARD_G \
        4:9:KING_G 5:9:GUARD_G 6:9:ELEPHANT_G 7:9:KNIGHT_G 8:9:ROOK_G 1:7:CANNON_G 7:7:CANNON_G \
        0:6:PAWN_G 2:6:PAWN_G 4:6:PAWN_G 6:6:PAWN_G 8:6:PAWN_G; do
        x=${place%%:*}; rest=${place#*:}; y=${rest%%:*}; name=${rest#*:}
        set -- "$@" "(" "$pics/$name$suffix.bmp" -transparent white ")" \
            -geometry "+$((x * 40))+$((y * 40))" -composite
    done
    convert "$@" -filter point -resize 200% "$output"
}
sheet "" "$prefix-cartoon.png"
sheet "_CH" "$prefix-chinese.png"

# Close-up: every piece 6x on the board's stone, red row over green row, both sets.
rows=""
for suffix in "" _CH; do
    for side in R G; do
        files=""
        for kind in PAWN CANNON ELEPHANT KNIGHT ROOK GUARD KING; do
            files="$files $pics/${kind}_$side$suffix.bmp"
        done
        # shellcheck disable=SC2086
        convert $files -transparent white +append +repage -background '#305aa9' -flatten \
            "$prefix-row-$side$suffix.png"
        rows="$rows $prefix-row-$side$suffix.png"
    done
done
# shellcheck disable=SC2086
convert $rows -append -filter point -resize 600% "$prefix-closeup.png"
# shellcheck disable=SC2086
rm -f $rows
