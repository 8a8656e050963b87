#!/usr/bin/python3
"""Cuts the CJK faces down to the characters the game can show, for the web page.

The desktop game finds Noto Sans CJK through fontconfig; the page carries its own copy, and the
full collections are about 40 MB. Every text the game draws comes from the text tables or the
level data, so those files (given on the command line) decide the characters; printable ASCII
and common CJK punctuation are always kept for numbers and typed input.

Writes <out>/fonts/{sc,tc}-{regular,bold}.otf, one face each.
"""
import argparse
import os
import subprocess
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

FACES = {"sc": "Noto Sans CJK SC", "tc": "Noto Sans CJK TC"}
ALWAYS = "".join(chr(c) for c in range(0x20, 0x7F)) + "，。、！？：；（）「」『』《》〈〉…—·％＋－×÷￥•"


def find_collection(bold):
    weight = "bold" if bold else "regular"
    try:
        out = subprocess.run(["fc-match", "-f", "%{file}", f"Noto Sans CJK SC:{weight}"],
                             capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        out = ""
    if out.endswith(".ttc") and ("Bold" in out) == bold:
        return out
    name = "NotoSansCJK-Bold.ttc" if bold else "NotoSansCJK-Regular.ttc"
    for folder in ("/usr/share/fonts/opentype/noto", "/usr/share/fonts/truetype/noto"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    return None


def family_of(font):
    for rec in font["name"].names:
        if rec.nameID == 1:
            try:
                return rec.toUnicode()
            except UnicodeDecodeError:
                continue
    return ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("texts", nargs="+", help="text tables and data files whose characters stay")
    args = parser.parse_args()

    chars = set(ALWAYS)
    for path in args.texts:
        with open(path, encoding="utf-8") as f:
            chars |= set(f.read())
    chars = {c for c in chars if ord(c) >= 0x20}
    unicodes = sorted(ord(c) for c in chars)

    out_dir = os.path.join(args.out, "fonts")
    os.makedirs(out_dir, exist_ok=True)
    for bold in (False, True):
        path = find_collection(bold)
        if not path:
            if bold:
                continue  # the game draws bold text with the regular face then
            sys.exit("subset_fonts: Noto Sans CJK (fonts-noto-cjk) is not installed")
        for short, family in FACES.items():
            # A fresh copy per face: the faces of a collection share tables.
            collection = TTCollection(path)
            face = next((f for f in collection.fonts if family_of(f) == family), None)
            if face is None:
                sys.exit(f"subset_fonts: no face \"{family}\" in {path}")
            options = subset.Options()
            options.layout_features = ["*"]
            options.name_IDs = ["*"]
            options.notdef_outline = True
            options.hinting = False
            sub = subset.Subsetter(options)
            sub.populate(unicodes=unicodes)
            sub.subset(face)
            target = os.path.join(out_dir, f"{short}-{'bold' if bold else 'regular'}.otf")
            face.save(target)
            print(f"subset_fonts: {target}: {len(unicodes)} characters, "
                  f"{os.path.getsize(target) // 1024} KiB")


if __name__ == "__main__":
    main()
