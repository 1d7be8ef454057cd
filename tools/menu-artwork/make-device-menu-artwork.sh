#!/bin/sh
# Draws the 16 x 16 pictures of the device tree's menus that no other menu shares, with
# ImageMagick on white like the other menu pictures: 393 "Add NVR" (a recorder with a plus),
# 395 "Add All Camera" (a camera), 652 "Go to NVR WebUI" (a globe), 445 "Find" (a magnifier),
# 550 "Account Manage" (a person) and 448 "Reconnect" (two turning arrows). Run from the
# repository root; the PNGs are committed, so the build does not need this.
set -e
out=resources/bitmaps
# Add NVR: a flat recorder box with a status light, a green plus above it.
convert -size 16x16 xc:white -antialias \
    -fill '#4a5562' -stroke none -draw 'roundrectangle 0,8 13,14 1,1' \
    -fill '#2ea043' -draw 'rectangle 2,10 3,11' \
    -fill '#9aa4ae' -draw 'rectangle 6,10 11,11' \
    -fill '#2ea043' -draw 'rectangle 11,1 12,7' -draw 'rectangle 8,3 15,4' \
    PNG24:$out/393.png
# Add All Camera: a camera body with its lens, on a small foot.
convert -size 16x16 xc:white -antialias \
    -fill '#4a5562' -stroke none -draw 'roundrectangle 1,4 11,10 1,1' \
    -draw 'polygon 11,6 15,4 15,10 11,8' -draw 'rectangle 5,10 6,13' -draw 'rectangle 3,13 8,14' \
    -fill '#3b82c4' -draw 'circle 5,7 5,8.6' \
    PNG24:$out/395.png
# Go to NVR WebUI: a globe with its meridian and two parallels.
convert -size 16x16 xc:white -antialias \
    -fill '#3b82c4' -stroke '#1f4f7a' -strokewidth 1 -draw 'circle 7.5,7.5 7.5,1' \
    -fill none -stroke white -strokewidth 0.9 -draw 'ellipse 7.5,7.5 2.5,6.5 0,360' \
    -draw 'line 1.5,5.5 13.5,5.5' -draw 'line 1.5,9.5 13.5,9.5' \
    PNG24:$out/652.png
# Find: a magnifier, glass at the top left, handle to the bottom right.
convert -size 16x16 xc:white -antialias \
    -fill '#dceaf7' -stroke '#4a5562' -strokewidth 1.6 -draw 'circle 6,6 6,1.5' \
    -stroke '#7a5a12' -strokewidth 2.6 -draw 'line 9.5,9.5 14,14' \
    PNG24:$out/445.png
# Account Manage: the head and shoulders of a person.
convert -size 16x16 xc:white -antialias \
    -fill '#3b82c4' -stroke none -draw 'circle 8,5 8,1.5' \
    -draw 'roundrectangle 2,10 13,15 4,4' \
    PNG24:$out/550.png
# Reconnect: two arrows turning round a circle.
convert -size 16x16 xc:white -antialias \
    -fill none -stroke '#2ea043' -strokewidth 1.8 -draw 'arc 2,2 13,13 200,340' \
    -draw 'arc 2,2 13,13 20,160' \
    -fill '#2ea043' -stroke none -draw 'polygon 11,1 15,5 10,6' -draw 'polygon 4,14 0,10 5,9' \
    PNG24:$out/448.png
