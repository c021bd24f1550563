#!/usr/bin/env python3
"""Images, hatches and fills printed through drvjob in format 1 and read back with pmdump, on portrait
and landscape pages: every band an image touches holds its colour-row bitmap entry, and hatch fills
carry their brush record.

usage: drawing_job.py DRVJOB PMDUMP WORKDIR
"""
import json
import os
import subprocess
import sys

BAND_HEIGHT = 256


def write_pnm(path, magic, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        if magic == b"P4":
            row = bytearray((width + 7) // 8)
            for x in range(width):
                if pixel(x, y):
                    row[x // 8] |= 0x80 >> (x % 8)
            rows += row
        else:
            for x in range(width):
                rows += bytes(pixel(x, y))
    header = magic + b"\n%d %d\n" % (width, height) + (b"" if magic == b"P4" else b"255\n")
    with open(path, "wb") as f:
        f.write(header + rows)


def job(drvjob, pmdump, workdir, name, args):
    out = os.path.join(workdir, name + ".spl")
    subprocess.run([drvjob, "--format", "1", *args, "--out", out], check=True)
    return json.loads(subprocess.run([pmdump, "--json", out], check=True, capture_output=True, text=True).stdout)


def commands(page):
    for band in page["bands"]:
        for cmd in band["commands"]:
            yield band["band"], cmd


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def main():
    drvjob, pmdump, workdir = sys.argv[1:4]
    os.makedirs(workdir, exist_ok=True)
    ppm, pgm, pbm = (os.path.join(workdir, n) for n in ("colour.ppm", "grey.pgm", "mono.pbm"))
    write_pnm(ppm, b"P6", 120, 300, lambda x, y: (x * 2 % 256, y % 256, (x + y) % 256))
    write_pnm(pgm, b"P5", 64, 40, lambda x, y: ((x * 4) % 256,))
    write_pnm(pbm, b"P4", 50, 30, lambda x, y: (x + y) % 3 == 0)

    # Portrait: the 300-line image from line 200 touches bands 0 and 1.
    d = job(drvjob, pmdump, workdir, "portrait",
            ["--image", ppm + "@100,200", "--hatch", "4@0,0,300,300", "--fill", "FF0000@400,400,50,50"])
    page = d["pages"][0]
    kind4 = sorted({band for band, c in commands(page) if c["op"] == "BITBLT" and c["kind"] == 4})
    if kind4 != [0, 1]:
        fail("the image should have colour-row entries in bands 0 and 1, not %s" % kind4)
    hatch = [c for _, c in commands(page) if c["op"] == "COLOR_ROP" and c.get("brushKind") == 2]
    if not hatch or hatch[0]["brush"]["height"] != 8:
        fail("the hatch fill carries no brush record")
    if not any(c["op"] == "COLOR_ROP" and c.get("color") == "0x000000FF" for _, c in commands(page)):
        fail("the red fill's colour (0x0000FF, blue byte high) is missing")

    # All three depths on a landscape page: the turned entries still cover every band they touch.
    d = job(drvjob, pmdump, workdir, "landscape",
            ["--orient", "2", "--image", ppm + "@100,200", "--image", pgm + "@500,100,128,80",
             "--image", pbm + "@700,100", "--hatch", "2@0,0,400,200"])
    page = d["pages"][0]
    kinds = {c["kind"] for _, c in commands(page) if c["op"] == "BITBLT"}
    if not {1, 4} <= kinds and not {4, 5} <= kinds:
        fail("the landscape page lacks its two-colour or colour-row entries: %s" % sorted(kinds))
    for band, c in commands(page):
        if c["op"] == "BITBLT":
            r = c["record"]
            if r["y"] + r["height"] > BAND_HEIGHT:
                fail("an entry of band %d runs past the band: %s" % (band, r))


if __name__ == "__main__":
    main()
