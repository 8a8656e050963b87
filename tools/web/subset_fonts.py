#!/usr/bin/python3
"""Cuts the CJK faces down to the characters the game can show, for the web page.

The desktop game finds Noto Sans CJK through fontconfig; the page carries its own copy, and the
full collections are about 40 MB. Every text the game draws comes from the text tables, the
screen files or the level data, so those decide the characters; printable ASCII and common CJK
punctuation are always kept for numbers and typed input.

Writes, below --out:
  fonts/{sc,tc}-{regular,bold}.otf         every language's characters, one face each
  first/<lang>/{sc|tc}-{regular,bold}.otf  one language's characters in the face it is drawn
                                           with (en and zh: sc, zht: tc), the page's first cut
"""
import argparse
import glob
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


# The face each language's text is drawn with.
LANGUAGE_FACES = {"en": "sc", "zh": "sc", "zht": "tc"}


def characters(paths):
    chars = set(ALWAYS)
    for path in paths:
        with open(path, encoding="utf-8") as f:
            chars |= set(f.read())
    return sorted(ord(c) for c in chars if ord(c) >= 0x20)


def cut(path, family, unicodes, target):
    # A fresh copy per face: the faces of a collection share tables.
    collection = TTCollection(path)
    face = next((f for f in collection.fonts if family_of(f) == family), None)
    if face is None:
        sys.exit(f"subset_fonts: no face \"{family}\" in {path}")
    options = subset.Options()
    # The features a shaper turns on by itself ("aalt", which lists every alternate, would pull
    # in a few thousand glyphs that no text reaches).
    options.layout_features = subset.Options().layout_features
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False
    # The collections' shared subroutines would stay whole for a few hundred glyphs.
    options.desubroutinize = True
    sub = subset.Subsetter(options)
    sub.populate(unicodes=unicodes)
    sub.subset(face)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    # The source's own dates, not today's: the same cut every build, so it keeps its hash.
    face.recalcTimestamp = False
    face.save(target)
    print(f"subset_fonts: {target}: {len(unicodes)} characters, "
          f"{os.path.getsize(target) // 1024} KiB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--assets", required=True,
                        help="a desktop build's assets: <lang>/*.json, UI/**/*.json, Data.txt")
    args = parser.parse_args()

    shared = [os.path.join(args.assets, "Data.txt")]
    shared += sorted(glob.glob(os.path.join(args.assets, "UI", "**", "*.json"), recursive=True))
    tables = {lang: sorted(glob.glob(os.path.join(args.assets, lang, "*.json")))
              for lang in LANGUAGE_FACES}
    for lang, files in tables.items():
        if not files:
            sys.exit(f"subset_fonts: no text tables in {os.path.join(args.assets, lang)}")
    everything = characters(shared + [f for files in tables.values() for f in files])

    for bold in (False, True):
        path = find_collection(bold)
        if not path:
            if bold:
                continue  # the game draws bold text with the regular face then
            sys.exit("subset_fonts: Noto Sans CJK (fonts-noto-cjk) is not installed")
        weight = "bold" if bold else "regular"
        for short, family in FACES.items():
            cut(path, family, everything, os.path.join(args.out, "fonts", f"{short}-{weight}.otf"))
        for lang, short in LANGUAGE_FACES.items():
            cut(path, FACES[short], characters(shared + tables[lang]),
                os.path.join(args.out, "first", lang, f"{short}-{weight}.otf"))


if __name__ == "__main__":
    main()
