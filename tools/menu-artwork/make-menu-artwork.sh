#!/bin/sh
# Draws the 16 x 16 menu pictures of the video-wall tree with ImageMagick, on white like the
# other menu pictures: 656 "Connect" (a closed plug), 655 "Disconnect" (the plug pulled apart)
# and 392 "Rename" (a pencil over a text line). Run from the repository root; the PNGs are
# committed, so the build does not need this.
set -e
out=resources/bitmaps
# Connect: the plug (left) in its socket (right), a green dot for the live link.
convert -size 16x16 xc:white -antialias \
    -fill '#4a5562' -stroke none \
    -draw 'rectangle 1,7 4,8' -draw 'roundrectangle 4,4 8,11 1,1' \
    -draw 'rectangle 8,5 9,6' -draw 'rectangle 8,9 9,10' \
    -draw 'roundrectangle 9,3 13,12 1,1' -draw 'rectangle 13,7 15,8' \
    -fill '#2ea043' -draw 'circle 11,7.5 11,9.3' \
    PNG24:$out/656.png
# Disconnect: the two halves apart with a red gap mark between them.
convert -size 16x16 xc:white -antialias \
    -fill '#4a5562' -stroke none \
    -draw 'rectangle 0,7 2,8' -draw 'roundrectangle 2,4 5,11 1,1' \
    -draw 'rectangle 5,5 6,6' -draw 'rectangle 5,9 6,10' \
    -draw 'roundrectangle 10,4 13,11 1,1' -draw 'rectangle 13,7 15,8' \
    -stroke '#d1242f' -strokewidth 1.6 -draw 'line 7,12 9,3' \
    PNG24:$out/655.png
# Rename: a text line and a pencil lying across it.
convert -size 16x16 xc:white -antialias \
    -fill '#4a5562' -stroke none -draw 'rectangle 1,13 9,14' \
    -fill '#e0a526' -stroke '#7a5a12' -strokewidth 0.8 \
    -draw 'polygon 5,9 12,2 14,4 7,11' \
    -fill '#f4d9b0' -draw 'polygon 5,9 7,11 3,12' \
    -fill '#d1242f' -stroke none -draw 'polygon 12,2 13,1 15,3 14,4' \
    PNG24:$out/392.png
