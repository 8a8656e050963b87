#!/usr/bin/python3
"""Makes the page's folder from the web build: only the files a browser is given.

Every file but the page, its service worker and its manifest gets its content's hash in its
name, so it can be cached for good; the page names them in the site list it carries, and the
service worker lists them to keep them for offline play.

  tiletrio.html           the page (revalidated), with the site list
  sw.js                   the service worker (revalidated)
  manifest.webmanifest    name, icons, portrait and full screen (revalidated)
  tiletrio.<hash>.js, .wasm, .data    the code and the first step's package
  a/<name>.<hash>.<ext>   what the page fetches itself: first cuts of the fonts, later files
  icons/<name>.<hash>.png

  make_site.py --build DIR --stage DIR --icon PNG --sw TEMPLATE --out DIR
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

EXT = {"webp": "webp", "png": "png", "ogg": "ogg", "wav": "wav", "otf": "otf", "json": "json"}


def fail(message):
    sys.exit(f"make_site: {message}")


def digest(data):
    return hashlib.sha256(data).hexdigest()[:10]


class Site:
    def __init__(self, out):
        self.out = out
        self.files = []  # hashed names, for the service worker

    def put(self, name, data, hashed=True):
        if hashed:
            stem, ext = os.path.splitext(name)
            name = f"{stem}.{digest(data)}{ext}"
        path = os.path.join(self.out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        if hashed:
            self.files.append(name)
        return name


def read(path):
    with open(path, "rb") as f:
        return f.read()


def icon_png(src, size, scratch):
    """The icon at size x size pixels, through libwebp's tools."""
    webp = os.path.join(scratch, f"icon-{size}.webp")
    png = os.path.join(scratch, f"icon-{size}.png")
    subprocess.run(["cwebp", "-quiet", "-lossless", "-resize", str(size), str(size), src,
                    "-o", webp], check=True)
    subprocess.run(["dwebp", "-quiet", webp, "-o", png], check=True)
    return read(png)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the web build folder (tiletrio.html...)")
    parser.add_argument("--stage", required=True, help="stage_assets.py's output")
    parser.add_argument("--icon", required=True, help="the app icon, a square PNG of 512 px")
    parser.add_argument("--sw", required=True, help="the service worker's source")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    work = out + ".new"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    site = Site(work)
    with open(os.path.join(args.stage, "index.json")) as f:
        index = json.load(f)

    code = {}
    for kind in ("wasm", "data"):
        code[kind] = site.put(f"tiletrio.{kind}", read(os.path.join(args.build, f"tiletrio.{kind}")))
    # The linker names the package with a random id (used only by a package cache the page does
    # not have): named after the package's content instead, the script keeps its hash from one
    # build to the next while nothing changes.
    script = read(os.path.join(args.build, "tiletrio.js")).decode()
    script, found = re.subn(r'"package_uuid":"[0-9a-f-]+"',
                            f'"package_uuid":"{digest(read(os.path.join(args.build, "tiletrio.data")))}"',
                            script)
    if found > 1:
        fail("the script names more than one package")
    code["js"] = site.put("tiletrio.js", script.encode())

    def asset(entry):
        data = read(os.path.join(args.stage, entry["file"]))
        stem = os.path.splitext(os.path.basename(entry["path"]))[0]
        url = site.put(f"a/{stem}.{EXT.get(entry['type'], 'bin')}", data)
        item = {"path": entry["path"], "url": url, "size": len(data)}
        for key in ("w", "h", "rgb"):
            if key in entry:
                item[key] = entry[key]
        return item

    first = {lang: [asset(e) for e in entries] for lang, entries in index["first"].items()}
    later = [asset(e) for e in index["later"]]

    icons = []
    with tempfile.TemporaryDirectory() as scratch:
        for size in (192, 512):
            name = site.put(f"icons/icon-{size}.png", icon_png(args.icon, size, scratch))
            icons.append({"src": name, "sizes": f"{size}x{size}", "type": "image/png",
                          "purpose": "any"})
            # The picture fills the square and keeps its tiles inside the middle 80 %, so the
            # same file serves a launcher that cuts icons to its own shape.
            icons.append({"src": name, "sizes": f"{size}x{size}", "type": "image/png",
                          "purpose": "maskable"})

    manifest = {
        "name": "Tile Trio", "short_name": "Tile Trio", "lang": "en",
        "start_url": "./", "scope": "./", "display": "fullscreen", "orientation": "portrait",
        "background_color": "#1c2a24", "theme_color": "#1c2a24", "icons": icons,
    }
    site.put("manifest.webmanifest", json.dumps(manifest, indent=1).encode(), hashed=False)

    # The version names every file of the page: a new build with a change is a new version.
    version = digest("\n".join(sorted(site.files)).encode())
    listing = {"version": version, "wasm": code["wasm"], "data": code["data"],
               "first": first, "later": later}
    page = read(os.path.join(args.build, "tiletrio.html")).decode()
    marker = "/*TILETRIO_SITE*/null"
    if marker not in page:
        fail(f"the page has no {marker} for the site list")
    page = page.replace(marker, json.dumps(listing, separators=(",", ":")))
    page, found = re.subn(r'src="tiletrio\.js"', f'src="{code["js"]}"', page)
    if found != 1:
        fail("the page does not load tiletrio.js once")
    # The code and the package are asked for with the page, not once the script runs.
    preload = "\n".join(f'<link rel="preload" href="{code[k]}" as="{a}" crossorigin>'
                         for k, a in (("wasm", "fetch"), ("data", "fetch")))
    if "<!--TILETRIO_PRELOAD-->" not in page:
        fail("the page has no <!--TILETRIO_PRELOAD--> for its preloads")
    page = page.replace("<!--TILETRIO_PRELOAD-->", preload)
    site.put("tiletrio.html", page.encode(), hashed=False)

    sw = read(args.sw).decode()
    for marker, value in (("/*TILETRIO_VERSION*/''", json.dumps(version)),
                          ("/*TILETRIO_FILES*/[]", json.dumps(sorted(site.files), indent=1))):
        if marker not in sw:
            fail(f"{args.sw} has no {marker}")
        sw = sw.replace(marker, value)
    site.put("sw.js", sw.encode(), hashed=False)

    shutil.rmtree(out, ignore_errors=True)
    os.rename(work, out)
    total = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(out) for f in fs)
    print(f"make_site: {out}: version {version}, {len(site.files) + 3} files, {total // 1024} KiB")


if __name__ == "__main__":
    main()
