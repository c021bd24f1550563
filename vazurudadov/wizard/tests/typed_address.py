#!/usr/bin/env python3
"""The address page's typed-address rule against Python's re: the listed edge cases, then 2,000
random strings through `setupctl IsTypedAddressValid` and through the same patterns here, with the
IPv6 families of the address checks, and no difference allowed."""
import random
import re
import subprocess
import sys

setupctl = sys.argv[1]

D = r"(([0-1]?\d{1,2})|(2[0-4]\d)|(25[0-5]))"
V4 = D + r"(\." + D + r"){3}"
H = r"[0-9A-Fa-f]{1,4}"
IPV6 = [
    (8, re.compile(r"^((" + H + r"(:" + H + r"){7})|(:(:" + H + r"){1,6})|((" + H + r":){1,7}:))$", re.ASCII)),
    (7, re.compile(r"^(" + H + r":){1,6}(:" + H + r"){1,6}$", re.ASCII)),
    (6, re.compile(r"^((" + H + r"(:" + H + r"){5})|(:(:" + H + r"){0,5})):" + V4 + r"$", re.ASCII)),
    (8, re.compile(r"^(" + H + r":){1,6}(:" + H + r"){0,5}:" + V4 + r"$", re.ASCII)),
]


def is_ipv6(text):
    if not text or any(c not in "0123456789abcdefABCDEF:." for c in text) or text.count(":") > 8:
        return False
    return any(text.count(":") <= limit and pattern.fullmatch(text) for limit, pattern in IPV6)


def valid(text):
    if not text:
        return False
    if re.fullmatch(r"[0-9]{1,15}", text, re.ASCII):
        return False
    if text == "255.255.255.255":
        return False
    if re.fullmatch(r"([1-9]|[1-9]\d|1\d{2}|2[0-4]\d|25[0-5])(\.(\d|[1-9]\d|1\d{2}|2[0-4]\d|25[0-5])){3}", text, re.ASCII):
        return True
    if re.fullmatch(r"[a-zA-Z0-9-]{1}([a-zA-Z0-9-]){0,14}", text, re.ASCII):
        return True
    return is_ipv6(text)


def check(texts):
    out = subprocess.run([setupctl, "IsTypedAddressValid", *texts], check=True, capture_output=True, text=True).stdout
    lines = out.splitlines()[1:]
    if len(lines) != len(texts):
        sys.exit("FAIL: %d answers for %d texts" % (len(lines), len(texts)))
    differences = 0
    for text, line in zip(texts, lines):
        shown, answer = line.rsplit("\t", 1)
        if shown != text:
            sys.exit("FAIL: answer for %r came back as %r" % (text, shown))
        if (answer == "1") != valid(text):
            print("FAIL: %r: setupctl %s, re %s" % (text, answer, valid(text)))
            differences += 1
    return differences


edges = {"0.1.2.3": False, "1.2.3.04": False, "255.255.255.255": False, "1234": False, "printer-01": True,
         "2001:db8::1": True, "::ffff:192.168.1.1": True, "abcdefghijklmnop": False, "abcdefghijklmno": True,
         "fe80::1:2:3:4:5:6": True, "1.2.3.4": True, "255.255.255.254": True, "123456789012345": False,
         "1234567890123456": False, "a s-m": False, "-": True, "": False}
for text, expected in edges.items():
    if valid(text) != expected:
        sys.exit("FAIL: the reference rule itself on %r" % text)
failures = check([t for t in edges if t])

rng = random.Random(20261218)
pieces = ["0", "1", "9", "00", "25", "255", "256", "04", "10", "199", "249", ".", ".", ":", "::", "a", "F", "ffff",
          "db8", "g", "-", "x", "printer", "é", " ", "1.2.3.4", "%"]
texts = set()
while len(texts) < 2000:
    text = "".join(rng.choice(pieces) for _ in range(rng.randint(1, 9)))[:48]
    if text and not text.startswith("-"):
        texts.add(text)
texts = sorted(texts)
for start in range(0, len(texts), 500):
    failures += check(texts[start:start + 500])
valid_count = sum(valid(t) for t in texts)
if valid_count < 100 or valid_count > 1900:
    sys.exit("FAIL: the random strings are not mixed enough (%d valid)" % valid_count)
if failures:
    sys.exit("FAIL: %d differences" % failures)
print("typed address: %d edge cases and %d random strings agree (%d valid)" % (len(edges), len(texts), valid_count))
