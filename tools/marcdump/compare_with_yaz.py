#!/usr/bin/env python3
"""Dumps the same ISO 2709 files with brelmio-marcdump and yaz-marcdump -o line
and checks that the two print the same records (after Unicode NFC, since
yaz leaves MARC-8 marks decomposed).  The files are made by yaz-marcdump from
a line-format fixture, in UTF-8, GBK and MARC-8."""
import subprocess, sys, tempfile, os, unicodedata

ours_prog, fixture = sys.argv[1], sys.argv[2]

def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw).stdout

def nfc(b):
    return unicodedata.normalize("NFC", b.decode("utf-8"))

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    lines = open(fixture, encoding="utf-8").read()
    marc8_lines = lines.replace("nam a22", "nam  22").replace("cam a22", "cam  22")
    cases = [
        # name, line text, yaz writing options, our charset, yaz reading options
        ("utf-8", lines, [], "utf-8", []),
        ("GBK", lines, ["-f", "utf-8", "-t", "GBK"], "GBK", ["-f", "GBK", "-t", "utf-8"]),
        ("MARC-8", marc8_lines, ["-f", "utf-8", "-t", "marc8"], "utf-8", ["-f", "marc8", "-t", "utf-8"]),
    ]
    for name, text, write, charset, read in cases:
        src = os.path.join(tmp, "in.txt")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text)
        mrc = os.path.join(tmp, "records.mrc")
        with open(mrc, "wb") as f:
            f.write(run(["yaz-marcdump", "-i", "line", "-o", "marc"] + write + [src]))
        theirs = nfc(run(["yaz-marcdump"] + read + ["-o", "line", mrc]))
        ours = nfc(run([ours_prog, "-f", charset, "-t", "usmarc", mrc]))
        if ours != theirs or "Библиотека" not in ours:
            failures += 1
            print(f"--- {name}: brelmio-marcdump\n{ours}\n--- yaz-marcdump\n{theirs}")
        else:
            print(f"{name}: same records")
    # Many batches through the worker threads: the same, in file order.
    big = os.path.join(tmp, "big.mrc")
    with open(big, "wb") as f:
        f.write(open(mrc, "rb").read() * 1500)
    one = run([ours_prog, "-f", "utf-8", big], env=dict(os.environ, BRELMIO_MARCDUMP_THREADS="1"))
    many = run([ours_prog, "-f", "utf-8", big], env=dict(os.environ, BRELMIO_MARCDUMP_THREADS="4"))
    theirs = nfc(run(["yaz-marcdump", "-f", "marc8", "-t", "utf-8", "-o", "line", big]))
    if one != many or nfc(many) != theirs:
        failures += 1
        print("big file: threads change the output or differ from yaz-marcdump")
    else:
        print("big file: same records with 1 and 4 threads")
sys.exit(1 if failures else 0)
