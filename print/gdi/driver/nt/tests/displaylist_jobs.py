#!/usr/bin/env python3
"""Whole jobs through drvjob, read back with pmdump: N-up frames, poster enlargement and resets.

usage: displaylist_jobs.py DRVJOB PMDUMP WORKDIR CASE
"""
import json
import os
import shutil
import subprocess
import sys


def run_job(drvjob, pmdump, workdir, name, args):
    out = os.path.join(workdir, name + ".spl")
    subprocess.run([drvjob, *args, "--out", out], check=True)
    dump = subprocess.run([pmdump, "--json", out], check=True, capture_output=True, text=True).stdout
    return json.loads(dump)


def bars(page):
    """The filled rectangles of a sheet as (left, top, width, height), pieces split at band ends joined."""
    band_height = None
    pieces = []
    for band in page["bands"]:
        for cmd in band["commands"]:
            if cmd["op"] == "RECTANGLE":
                pieces.append((band["band"], cmd))
    info = page["info"]
    bands = info["wBandCount"]
    band_height = -(-info["wPageHeight"] // bands)
    # Rebuild page lines from band and line; join pieces that continue in the next band.
    rects = []
    for band, cmd in pieces:
        top = band * band_height + cmd["line"]
        rects.append([cmd["left"], top, cmd["width"], cmd["lines"]])
    joined = []
    for r in sorted(rects, key=lambda r: (r[0], r[2], r[1])):
        last = joined[-1] if joined else None
        if last and last[0] == r[0] and last[2] == r[2] and last[1] + last[3] == r[1] and r[1] % band_height == 0:
            last[3] += r[3]
        else:
            joined.append(list(r))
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
    check(data.count(b"GDIC") == 2 and data.count(b"GDIJ") == 2, "two jobs expected in the spool")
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
