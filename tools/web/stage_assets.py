#!/usr/bin/python3
"""Lays out a desktop build's assets for the web page, in the two steps the page loads them.

  core/    what the first screen needs, packed into the page's data package: the data tables,
           configuration, text tables, screens, the kit and board atlases and the sounds
  first/   per language, the cut of its font the page fetches with the package
  later/   what the page streams once the game runs, and fetches at once when it is asked for:
           wallpapers, the atlases' extra pages (wallpaper previews, the lucky wheel), music and
           the fonts of every language
  index.json  the later and first files, with each picture's size and average colour (what the
           game shows while it comes)

Pictures become WebP (near-lossless for the atlases, lossy for the wallpapers and their previews)
and the short sounds Ogg Vorbis, where that is smaller; each keeps its name (the loaders go by
the content), so the game asks for the same paths as on the desktop.

  stage_assets.py --assets DIR --fonts DIR --out DIR [--review-url URL] [--jobs N]
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# Below the assets folder: what the page streams after the first screen (and every atlas page
# besides an atlas's main image: those hold what only some screens draw).
LATER_PREFIXES = ("Wallpapers/", "Audio/music_")
# Atlas pages in the package all the same: the level screen's icons (a level can be the first
# screen, and its icons must not wait for the stream).
CORE_PAGES = {"UI/Atlas/Icon_Board.png"}
# Pictures without hard edges, where a lossy picture is not told apart.
LOSSY_PREFIXES = ("Wallpapers/", "UI/Atlas/Icon_Wallpapers.")
# What a build folder holds beside the assets.
SKIP_DIRS = {"CMakeFiles"}
SKIP_SUFFIXES = (".cmake",)
SKIP_NAMES = {"CTestTestfile.cmake", "Makefile"}
# The page's own, not the game's (make_site.py makes the home screen icons of it).
SKIP_PATHS = {"UI/AppIcon.png"}
# Order of streaming: fonts of the language in play come first (the page moves them up), then
# music, the wallpapers and the previews.
STREAM_ORDER = ("fonts/", "Audio/", "Wallpapers/", "UI/")


def fail(message):
    sys.exit(f"stage_assets: {message}")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        fail(f"{path}: not a PNG file")
    return struct.unpack(">II", head[16:24])


def average_rgb(path, scratch):
    """The picture's average colour (alpha-weighted), through libwebp's tools."""
    tiny = os.path.join(scratch, os.path.basename(path) + ".tiny.webp")
    pam = tiny + ".pam"
    subprocess.run(["cwebp", "-quiet", "-lossless", "-resize", "8", "8", path, "-o", tiny],
                   check=True)
    subprocess.run(["dwebp", "-quiet", "-pam", tiny, "-o", pam], check=True)
    with open(pam, "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    pixels = data[end:]
    total = [0, 0, 0]
    weight = 0
    for i in range(0, len(pixels) - 3, 4):
        a = pixels[i + 3]
        for k in range(3):
            total[k] += pixels[i + k] * a
        weight += a
    if weight == 0:
        return 0x808080
    r, g, b = (int(round(t / weight)) for t in total)
    return (r << 16) | (g << 8) | b


def to_webp(src, dst, lossy, scratch):
    """Writes the smaller of WebP and the PNG itself to dst; returns the format written."""
    out = os.path.join(scratch, os.path.basename(dst) + ".webp")
    if lossy:
        args = ["-q", "90", "-m", "6", "-sharp_yuv", "-af", "-alpha_q", "100"]
    else:
        args = ["-near_lossless", "60", "-z", "9"]
    subprocess.run(["cwebp", "-quiet", *args, src, "-o", out], check=True)
    if os.path.getsize(out) < os.path.getsize(src):
        shutil.move(out, dst)
        return "webp"
    shutil.copyfile(src, dst)
    return "png"


def to_ogg(src, dst, scratch):
    out = os.path.join(scratch, os.path.basename(dst) + ".ogg")
    # Repeatable: the same stream number every build, so the file keeps its hash.
    subprocess.run(["sox", "-R", src, "-C", "3", out], check=True)
    if os.path.getsize(out) < os.path.getsize(src):
        shutil.move(out, dst)
        return "ogg"
    shutil.copyfile(src, dst)
    return "wav"


def asset_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS)
        for name in sorted(files):
            if name in SKIP_NAMES or name.endswith(SKIP_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            yield os.path.relpath(path, root).replace(os.sep, "/"), path


def atlas_pages(root):
    """The page images the atlases of root name beside their main images (assets paths)."""
    pages = set()
    for rel, path in asset_files(root):
        if not rel.endswith(".json"):
            continue
        try:
            with open(path, encoding="utf-8") as f:
                index = json.load(f)
        except (OSError, ValueError):
            continue
        if not isinstance(index, dict) or not isinstance(index.get("Sprites"), dict):
            continue
        folder = os.path.dirname(rel)
        main = index.get("Image")
        for sprite in index["Sprites"].values():
            image = sprite.get("image") if isinstance(sprite, dict) else None
            if isinstance(image, str) and image and image != main:
                pages.add(f"{folder}/{image}" if folder else image)
    return pages


def stream_rank(path):
    for i, prefix in enumerate(STREAM_ORDER):
        if path.startswith(prefix):
            return i
    return len(STREAM_ORDER)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--assets", required=True, help="a desktop build's assets folder")
    parser.add_argument("--fonts", required=True, help="subset_fonts.py's output folder")
    parser.add_argument("--out", required=True)
    parser.add_argument("--review-url", default="",
                        help="the store page the rating prompt's Rate opens (none: no prompt)")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.assets, "Data.txt")):
        fail(f"no Data.txt in {args.assets}: build the desktop assets first")
    for tool in ("cwebp", "dwebp", "sox"):
        if not shutil.which(tool):
            fail(f"{tool} is not installed (Debian: webp, sox)")

    # Written whole beside the old stage, then put in its place.
    out = os.path.abspath(args.out)
    work = out + ".new"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    scratch = tempfile.mkdtemp(prefix="stage-", dir=os.path.dirname(out))
    later, first, jobs = [], {}, []

    pages = atlas_pages(args.assets)

    def place(rel, src):
        later_page = rel in pages and rel not in CORE_PAGES
        part = "later" if rel.startswith(LATER_PREFIXES) or later_page else "core"
        dst = os.path.join(work, part, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        entry = {"path": rel, "file": f"{part}/{rel}"}
        if rel.endswith(".png"):
            w, h = png_size(src)
            entry.update(w=w, h=h)
            jobs.append((entry, lambda: to_webp(src, dst, rel.startswith(LOSSY_PREFIXES),
                                                scratch),
                         (lambda: average_rgb(src, scratch)) if part == "later" else None))
        elif rel.endswith(".wav"):
            jobs.append((entry, lambda: to_ogg(src, dst, scratch), None))
        else:
            shutil.copyfile(src, dst)
            entry["type"] = os.path.splitext(rel)[1][1:] or "bin"
        if part == "later":
            later.append(entry)

    try:
        for rel, src in asset_files(args.assets):
            if rel not in SKIP_PATHS:
                place(rel, src)
        for rel, src in asset_files(os.path.join(args.fonts, "fonts")):
            dst = os.path.join(work, "later", "fonts", rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)
            later.append({"path": f"fonts/{rel}", "file": f"later/fonts/{rel}", "type": "otf"})
        for lang in sorted(os.listdir(os.path.join(args.fonts, "first"))):
            for rel, src in asset_files(os.path.join(args.fonts, "first", lang)):
                dst = os.path.join(work, "first", lang, rel)
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                shutil.copyfile(src, dst)
                first.setdefault(lang, []).append(
                    {"path": f"fonts/first/{rel}", "file": f"first/{lang}/{rel}", "type": "otf"})
        if not first:
            fail(f"no first cuts of the fonts in {args.fonts}/first")
        if args.review_url:
            if not args.review_url.startswith(("https://", "http://")):
                fail(f"--review-url {args.review_url!r} is not an http(s) address")
            with open(os.path.join(work, "core", "native_config.json"), "w") as f:
                json.dump({"ReviewURL": args.review_url}, f)

        def run(job):
            entry, convert, colour = job
            entry["type"] = convert()
            if colour:
                entry["rgb"] = colour()

        with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
            list(pool.map(run, jobs))
        later.sort(key=lambda e: (stream_rank(e["path"]), e["path"]))
        with open(os.path.join(work, "index.json"), "w") as f:
            json.dump({"later": later, "first": first}, f, indent=1, sort_keys=True)
        shutil.rmtree(out, ignore_errors=True)
        os.rename(work, out)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    core = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(os.path.join(out, "core"))
               for f in fs)
    print(f"stage_assets: {out}: core {core // 1024} KiB, {len(later)} files later, "
          f"first cuts for {', '.join(sorted(first))}")


if __name__ == "__main__":
    main()
