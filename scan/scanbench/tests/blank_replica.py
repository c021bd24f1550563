#!/usr/bin/python3
# The blank-page rule written again on OpenCV's Python binding, as an outside check of ScanBench's detector:
# prints "<file> blank" or "<file> kept" for each "FILE DPI" pair on the command line (binary PNM pages).
import sys

import cv2
import numpy as np

MINIMUM_AREA = {75: 17, 150: 17, 200: 30, 300: 70, 600: 275, 1200: 400}


def read_pnm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < (3 if data[:2] == b"P4" else 4):
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    kind, width, height = fields[0], int(fields[1]), int(fields[2])
    if kind == b"P4":
        return None   # a 1-bit page: the detector has no channel count for it
    channels = 3 if kind == b"P6" else 1
    # The page keeps the scanner's red-green-blue order; the rule treats those bytes as they are stored.
    return np.frombuffer(data, np.uint8, width * height * channels, at).reshape(height, width, channels)


def blank(page, dpi):
    if page is None:
        return False
    m = int(dpi * 3 / 25.4)
    region = page[m:page.shape[0] - m, m:page.shape[1] - m].copy()
    s = cv2.meanStdDev(region)[1][0][0]
    gray = cv2.cvtColor(region, cv2.COLOR_BGR2GRAY) if region.shape[2] == 3 else region[:, :, 0]
    _, dark = cv2.threshold(gray, 220, 255, cv2.THRESH_BINARY_INV)
    dark = cv2.morphologyEx(dark, cv2.MORPH_CLOSE, cv2.getStructuringElement(cv2.MORPH_RECT, (7, 7)))
    contours, _ = cv2.findContours(dark, cv2.RETR_TREE, cv2.CHAIN_APPROX_NONE)
    minimum = MINIMUM_AREA.get(dpi, 0)
    boxes = sum(1 for c in contours if cv2.boundingRect(c)[2] * cv2.boundingRect(c)[3] > minimum)
    return s <= 15 and boxes == 0


args = sys.argv[1:]
for path, dpi in zip(args[0::2], args[1::2]):
    print(path, "blank" if blank(read_pnm(path), int(dpi)) else "kept")
