#!/usr/bin/env python3
"""Ordinary records are dumped straight from their bytes; any other goes
through the record reader.  This makes records of every shape a field can
take (control fields, indicators alone, a lone delimiter, codes without data,
CNMARC embedded fields with inner delimiters, bars and empty parts, GBK text,
now and then an illegal tag)
and writes each file twice: with the directory in tag order (the way from
the bytes) and in reverse order (the reader, which puts the fields in tag
order again).  Both dumps must be the same, in GBK and UTF-8, as CNMARC and
as MARC 21."""
import random, subprocess, sys, tempfile, os

prog = sys.argv[1]
random.seed(2709)
# The reader keeps fields of one block (tags of one first digit, but 0xx)
# in the order they come, so a record holds one tag of each such block.
BLOCKS = [["100", "105"], ["200", "225"], ["300", "330"], ["410", "461", "4a0"], ["604", "605"], ["700", "701"]]


def tags_of_a_record():
    tags = random.sample(["001", "005", "010"], random.randrange(0, 4))
    tags += [random.choice(b) for b in random.sample(BLOCKS, random.randrange(1, len(BLOCKS) + 1))]
    return sorted(tags)


def pieces(charset):
    text = [b"\x1f", b"1", b"|", b"a", b"b", b" ", b"x", b"\x1f1", b"2", "中".encode(charset), "文".encode(charset)]
    return text, [b"  ", b"1 ", b" 0", b"01", b"|1", b"\x1f1"]


def field(charset):
    text, indicators = pieces(charset)
    ind = random.choice(indicators)
    body = b"".join(random.choice(text) for _ in range(random.randrange(0, 16)))
    kind = random.random()
    if kind < 0.15:
        return body + b"\x1e"
    if kind < 0.25:
        return ind + b"\x1e"
    if kind < 0.35:
        return ind + b"\x1f\x1e"
    if kind < 0.45:
        return ind + b"\x1fa\x1e"
    return ind + b"\x1f" + body + b"\x1e"


def record(tags, datas, reverse):
    order = list(range(len(tags)))
    if reverse:
        order.reverse()
    starts, pos = [], 0
    for d in datas:
        starts.append(pos)
        pos += len(d)
    directory = b"".join(tags[i].encode() + b"%04d%05d" % (len(datas[i]), starts[i]) for i in order)
    base = 24 + len(directory) + 1
    body = b"".join(datas) + b"\x1d"
    leader = b"%05dnam a22%05d   450 " % (base + len(body), base)
    return leader + directory + b"\x1e" + body


failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for charset in ("gbk", "utf-8"):
        in_order, reversed_ = [], []
        for _ in range(3000):
            tags = tags_of_a_record()
            datas = [field(charset) for _ in tags]
            in_order.append(record(tags, datas, False))
            reversed_.append(record(tags, datas, True))
        files = {}
        for name, records in (("in-order", in_order), ("reversed", reversed_)):
            files[name] = os.path.join(tmp, f"{charset}-{name}.mrc")
            with open(files[name], "wb") as f:
                f.write(b"".join(records))
        for kind in ("cnmarc", "usmarc"):
            args = ["-f", "GBK" if charset == "gbk" else "utf-8", "-t", kind]
            dumps = [subprocess.run([prog] + args + [files[n]], capture_output=True) for n in ("in-order", "reversed")]
            same = dumps[0].stdout == dumps[1].stdout and dumps[0].stderr == dumps[1].stderr
            if not same or dumps[0].stdout.count(b"\n\n") != 3000:
                failures += 1
                print(f"{charset} {kind}: the dumps differ")
            else:
                print(f"{charset} {kind}: same dumps")
sys.exit(1 if failures else 0)
