#!/usr/bin/env python3
"""Whole jobs through drvjob, read back with pmdump: N-up frames, poster enlargement and resets.

usage: displaylist_jobs.py DRVJOB PMDUMP WORKDIR CASE
"""
import json
import os
import shutil
import subprocess
import sys


# The driver's default "BandHeight"; drvjob leaves the configuration without it.
BAND_HEIGHT = 256


def run_job(drvjob, pmdump, workdir, name, args):
    out = os.path.join(workdir, name + ".spl")
    subprocess.run([drvjob, *args, "--out", out], check=True)
    dump = subprocess.run([pmdump, "--json", out], check=True, capture_output=True, text=True).stdout
    return json.loads(dump)


def bars(page):
    """The filled rectangles of a sheet as (left, top, width, height), pieces split at band ends joined."""
    pieces = []
    for band in page["bands"]:
        for cmd in band["commands"]:
            if cmd["op"] == "RECTANGLE":
                pieces.append((band["band"], cmd))
    info = page["info"]
    band_height = BAND_HEIGHT
    # Page lines from band and line; a piece that starts a band continues a bar ending there, if any.
    joined = []
    for band, cmd in sorted(pieces, key=lambda p: p[0] * band_height + p[1]["line"]):
        left, top, width, height = cmd["left"], band * band_height + cmd["line"], cmd["width"], cmd["lines"]
        bar = None
        if top % band_height == 0:
            bar = next((r for r in joined if r[0] == left and r[2] == width and r[1] + r[3] == top), None)
        if bar:
            bar[3] += height
        else:
            joined.append([left, top, width, height])
    return joined, info


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def case_nup_border(drvjob, pmdump, workdir):
    job = run_job(drvjob, pmdump, workdir, "nup", ["--format", "1", "--nup", "4", "--border", "--pages", "6"])
    pages = job["pages"]
    check(len(pages) == 2, "6 pages 4-up make 2 sheets, got %d" % len(pages))
    for sheet, expected in ((pages[0], 16), (pages[1], 8)):
        rects, info = bars(sheet)
        sw, sh = info["wPageWidth"], info["wPageHeight"]
        check(len(rects) == expected, "%d bars expected, got %d: %s" % (expected, len(rects), rects))
        for left, top, width, height in rects:
            check(left >= 0 and top >= 0, "bar starts off the sheet: %s" % ((left, top),))
            check(left <= sw - 4 and top <= sh - 4, "bar starts beyond the last 4 pixels: %s" % ((left, top),))
            check(left + width <= sw and top + height <= sh, "bar ends off the sheet: %s" % ((left, top, width, height),))
    for args in (["--nup", "4"], ["--border"]):
        job = run_job(drvjob, pmdump, workdir, "plain", ["--format", "1", "--pages", "2", *args])
        for sheet in job["pages"]:
            check(not bars(sheet)[0], "no frame expected with %s" % args)


def case_poster(drvjob, pmdump, workdir):
    for kind, code, factor, bands in ((0, 22, 2, 54), (1, 33, 3, 81), (2, 44, 4, 107)):
        job = run_job(drvjob, pmdump, workdir, "poster%d" % kind, ["--format", "1", "--poster", str(kind)])
        info = job["job"]["info"]
        check(info["wLayoutCode"] == code, "poster %d: layout code %s" % (kind, info["wLayoutCode"]))
        check(info["wPagesPerSheet"] == 1, "poster %d: pages per sheet %s" % (kind, info["wPagesPerSheet"]))
        page = job["pages"][0]["info"]
        check(page["wBandCount"] == bands, "poster %d: %s bands, %d expected" % (kind, page["wBandCount"], bands))
        check(page["wPageWidth"] == 4772 * factor, "poster %d: page width %s" % (kind, page["wPageWidth"]))


def case_reset(drvjob, pmdump, workdir):
    # Pages per sheet changed in mid-sheet: the half-filled sheet goes out, the rest starts a new one.
    job = run_job(drvjob, pmdump, workdir, "reset-nup",
                  ["--format", "1", "--nup", "4", "--pages", "6", "--reset", "3,nup=2"])
    check(len(job["pages"]) == 3, "4-up sheet of 2 pages, then 2-up sheets of 2 pages: %d sheets" % len(job["pages"]))
    # Orientation alone with two pages per sheet keeps the sheet.
    job = run_job(drvjob, pmdump, workdir, "reset-orient",
                  ["--format", "1", "--nup", "2", "--pages", "4", "--reset", "2,orient=2"])
    check(len(job["pages"]) == 2, "2-up orientation change keeps the sheet: %d sheets" % len(job["pages"]))
    # Booklet switched on in mid-document: the first job ends, the later pages are a second job.
    out = os.path.join(workdir, "reset-booklet.spl")
    subprocess.run([drvjob, "--format", "1", "--pages", "4", "--reset", "3,booklet=1", "--out", out], check=True)
    data = open(out, "rb").read()
    # The second job opens as every job does, through the renderer (format 2): its end is the PJL trailer.
    first_end, second = data.find(b"GDIJ"), data.find(b"GDIC", 4)
    check(data.startswith(b"GDIC") and 0 < first_end < second, "the first job ends before the second starts")
    check(data.rstrip(b"\x1b%-12345X").endswith(b"@PJL EOJ\r\n"), "the second job ends with its trailer")
    # Booklet with a paper change at once: the old job ends on memory that is still its own.
    subprocess.run([drvjob, "--format", "1", "--pages", "4", "--reset", "2,booklet=1,paper=11",
                    "--out", os.path.join(workdir, "reset-paper.spl")], check=True)


CASES = {"nup_border": case_nup_border, "poster": case_poster, "reset": case_reset}

if __name__ == "__main__":
    drvjob, pmdump, workdir, case = sys.argv[1:5]
    os.makedirs(workdir, exist_ok=True)
    root = os.environ.get("PRINTSUITE_ROOT")
    if root:
        shutil.rmtree(root, ignore_errors=True)
    CASES[case](drvjob, pmdump, workdir)
    print("ok", case)
