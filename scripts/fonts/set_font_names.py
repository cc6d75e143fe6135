#!/usr/bin/python3
"""Gives a TrueType file the family and style names it is registered under.

The Montserrat files of the npm package keep the name table of the variable
font they were cut from ("Montserrat Thin" for every weight), so fontconfig
would not find them as "Montserrat". This rewrites the names the usual way:
Regular, Italic, Bold and Bold Italic in the legacy family; other weights as a
legacy family of their own with the typographic family and style beside it.

usage: set_font_names.py IN.ttf OUT.ttf FAMILY STYLE
"""
import sys

from fontTools.ttLib import TTFont

LEGACY_STYLES = {"Regular", "Italic", "Bold", "Bold Italic"}


def main(src, dst, family, style):
    font = TTFont(src)
    table = font["name"]
    postscript = (family + "-" + style).replace(" ", "")
    if style in LEGACY_STYLES:
        names = {1: family, 2: style}
    else:
        names = {1: family + " " + style, 2: "Regular", 16: family, 17: style}
    names[3] = postscript
    names[4] = family if style == "Regular" else family + " " + style
    names[6] = postscript
    # 21/22: WWS names, 25: variations prefix; stale once the names change.
    for name_id in (1, 2, 3, 4, 6, 16, 17, 21, 22, 25):
        table.removeNames(nameID=name_id)
    for name_id, text in sorted(names.items()):
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)
    font.save(dst)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
