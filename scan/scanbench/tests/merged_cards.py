#!/usr/bin/python3
# Measures the two identity-card sides on a merged page of layout 0 (one side centred in each half) with
# OpenCV's Python binding, as an outside check of ScanBench's deskew and merge. For "FILE DPI" it prints one
# line per half: "half <n> <width mm> <height mm> <skew degrees> <tall bars in the card's top third>
# <tall bars in its bottom third> <mark centre's height in the card, 0 top to 1 bottom>".
import sys

import cv2


def measure(gray, dpi):
    mm = 25.4 / dpi
    _, mask = cv2.threshold(gray, 240, 255, cv2.THRESH_BINARY_INV)
    contours, _ = cv2.findContours(mask, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_NONE)
    if not contours:
        return None
    card = max(contours, key=cv2.contourArea)
    (_, _), (w, h), angle = cv2.minAreaRect(card)
    skew = abs(angle) % 90
    skew = min(skew, 90 - skew)
    x, y, bw, bh = cv2.boundingRect(card)
    _, dark = cv2.threshold(gray[y:y + bh, x:x + bw], 128, 255, cv2.THRESH_BINARY_INV)
    marks, _ = cv2.findContours(dark, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_NONE)
    top = bottom = 0
    for m in marks:
        mx, my, mw, mh = cv2.boundingRect(m)
        if mh < 3.0 / mm or mw > 2.0 / mm:
            continue   # the digit bars: 4 mm tall, 1 mm wide
        if my + mh < bh / 3:
            top += 1
        if my > 2 * bh / 3:
            bottom += 1
    # The orientation mark is the largest dark shape: a ring of 10 mm.
    ring = max(marks, key=cv2.contourArea) if marks else None
    centre = -1.0
    if ring is not None:
        rx, ry, rw, rh = cv2.boundingRect(ring)
        centre = (ry + rh / 2) / bh
    return max(w, h) * mm, min(w, h) * mm, skew, top, bottom, centre


def main():
    path, dpi = sys.argv[1], int(sys.argv[2])
    page = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
    if page is None:
        print("cannot read", path)
        return 1
    half = page.shape[0] // 2
    for n, part in enumerate((page[:half], page[half:]), 1):
        found = measure(part, dpi)
        if found is None:
            print("half %d none" % n)
        else:
            print("half %d %.2f %.2f %.2f %d %d %.2f" % ((n,) + found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
