#!/bin/sh
# Draws the PTZ panel's pictures into resources/bitmaps with ImageMagick: for each of the nine
# pad buttons a normal, hover, disabled and pressed picture, the zoom icons and the hand cursor.
# Run from the repository root; the PNGs are committed, so the build does not need this.
set -e
out=resources/bitmaps
# name normal hover disabled pressed width height arrow-angle (degrees, 0 = right; "home")
while read -r n h d p w ht angle; do
    for state in normal hover disabled pressed; do
        case $state in
        normal) id=$n bg='#3a4048' fg='#d8dde3' ;;
        hover) id=$h bg='#46505c' fg='#6cc4ff' ;;
        disabled) id=$d bg='#30343a' fg='#5c636b' ;;
        pressed) id=$p bg='#1f2328' fg='#ffffff' ;;
        esac
        cx=$((w / 2)); cy=$((ht / 2))
        key=$bg
        # The LEFT pictures are drawn over a key colour that the button shows through.
        [ "$angle" = 180 ] && key='#ff00ff'
        if [ "$angle" = home ]; then
            shape="circle $cx,$cy $((cx + 7)),$cy"
        else
            shape="polygon $(awk -v a="$angle" -v cx="$cx" -v cy="$cy" 'BEGIN {
                r = a * 3.14159265 / 180; c = cos(r); s = -sin(r);
                # An arrow with a shaft: its head is at the far end, away from the centre,
                # so that a diagonal reads as clearly as a straight one.
                n = split("13 0 3 -9 3 -3 -11 -3 -11 3 3 3 3 9", p, " ");
                for (i = 1; i < n; i += 2) {
                    x = p[i]; y = p[i + 1];
                    printf "%d,%d ", cx + x * c - y * s, cy + x * s + y * c
                } }')"
        fi
        # The key-coloured pictures are drawn without smoothing: a blended edge would show.
        aa=-antialias
        [ "$angle" = 180 ] && aa=+antialias
        convert -size "${w}x${ht}" "xc:$key" $aa -fill "$bg" -stroke '#20242a' \
            -draw "roundrectangle 1,1 $((w - 2)),$((ht - 2)) 7,7" \
            -fill "$fg" -stroke none -draw "$shape" "PNG24:$out/$id.png"
    done
done <<'TABLE'
574 626 625 624 48 48 135
578 638 637 636 41 48 90
577 635 634 633 48 48 45
573 623 622 621 47 41 180
571 617 616 615 41 41 home
576 632 631 630 48 41 0
572 620 619 618 48 48 225
570 614 613 612 41 47 270
575 629 628 627 48 48 315
TABLE
# Zoom in, zoom out, the hidden third button (24 x 24 icons).
convert -size 24x24 xc:none -stroke '#3a4048' -strokewidth 2 -fill none \
    -draw 'circle 10,10 10,3' -draw 'line 15,15 21,21' -draw 'line 7,10 13,10' \
    -draw 'line 10,7 10,13' PNG32:$out/350.png
convert -size 24x24 xc:none -stroke '#3a4048' -strokewidth 2 -fill none \
    -draw 'circle 10,10 10,3' -draw 'line 15,15 21,21' -draw 'line 7,10 13,10' PNG32:$out/351.png
convert -size 24x24 xc:none -stroke '#3a4048' -strokewidth 2 -fill none \
    -draw 'circle 12,12 12,4' PNG32:$out/352.png
# Cursor: a pointing hand reduced to a filled arrow with a white edge.
convert -size 32x32 xc:none -fill black -stroke white -draw 'polygon 2,2 2,24 8,18 13,28 17,26 12,16 20,16' \
    PNG32:$out/432.png
# The preset page's pad and list buttons (24 x 24): arrows by angle, add and remove.
for pair in 345:0 348:180 360:315 361:45 362:225 363:135 364:90 365:270; do
    id=${pair%%:*}; angle=${pair##*:}
    pts=$(awk -v a="$angle" 'BEGIN { r = a * 3.14159265 / 180; c = cos(r); s = -sin(r);
        split("9 0 -6 -6 -6 6", p, " ");
        for (i = 1; i <= 5; i += 2) { x = p[i]; y = p[i + 1];
            printf "%d,%d ", 12 + x * c - y * s, 12 + x * s + y * c } }')
    convert -size 24x24 xc:none -fill '#3a4048' -draw "polygon $pts" PNG32:$out/$id.png
done
convert -size 24x24 xc:none -stroke '#2a7a2a' -strokewidth 3 -draw 'line 5,12 19,12' \
    -draw 'line 12,5 12,19' PNG32:$out/367.png
convert -size 24x24 xc:none -stroke '#a02a2a' -strokewidth 3 -draw 'line 5,12 19,12' PNG32:$out/368.png
# The sequence tabs' strip: four 16 x 16 numbered squares.
convert -size 64x16 xc:'#00ff00' -fill '#3a4048' -draw 'rectangle 1,1 14,14' \
    -draw 'rectangle 17,1 30,14' -draw 'rectangle 33,1 46,14' -draw 'rectangle 49,1 62,14' \
    PNG24:$out/356.png
