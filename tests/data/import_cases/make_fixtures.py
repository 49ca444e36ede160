#!/usr/bin/env python3
"""Writes the small MARC 21 record files of this folder, in the shapes of
public test files whose records a save or an export cannot write back as
they stand.  Run it from anywhere; the files are kept in the repository, so
it is needed only to change them.

  bad-code-marc8.dat    three records in MARC-8 (leader/09 blank); the
                        second's 245 starts with the byte E1 where its
                        subfield code stands (the combining grave, which
                        takes the letter after it: the code reads as "À")
  bad-code-fffd.mrc     two records in UTF-8 (leader/09 "a"); the second's
                        260 has U+FFFD (EF BF BD, well-formed UTF-8) as a
                        subfield code, as a record once decoded with
                        replacement and written again carries it
  illegal-tags.mrc      four records in UTF-8 whose directories hold tags
                        that are not numbers, as exports of some catalogues
                        do (local CID, DAT, HOL fields) and a "2X5" in the
                        second
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FT, RT, SF = b"\x1e", b"\x1d", b"\x1f"


def record(leader09, fields):
    """A MARC 21 record of (tag, bytes before the field terminator)."""
    directory, data = b"", b""
    for tag, body in fields:
        field = body + FT
        directory += tag + b"%04d%05d" % (len(field), len(data))
        data += field
    directory += FT
    base = 24 + len(directory)
    total = base + len(data) + 1
    return b"%05dcam %c22%05d   4500" % (total, leader09, base) + directory + data + RT


def write(name, records):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"".join(records))


def sub(code, text):
    return SF + code + text


write("bad-code-marc8.dat", [
    record(ord(" "), [(b"001", b"bc-1"), (b"245", b"10" + sub(b"a", b"Perl basics /") + sub(b"c", b"A. Author."))]),
    record(ord(" "), [(b"001", b"bc-2"), (b"100", b"1 " + sub(b"a", b"Martinsson, Tobias,") + sub(b"d", b"1976-")),
                      (b"245", b"10" + SF + b"\xe1ActivePerl with ASP and ADO /" + sub(b"c", b"Tobias Martinsson.")),
                      (b"650", b" 0" + sub(b"a", b"Perl (Computer program language)"))]),
    record(ord(" "), [(b"001", b"bc-3"), (b"245", b"10" + sub(b"a", b"Caf\xe2e notes."))]),
])

write("bad-code-fffd.mrc", [
    record(ord("a"), [(b"001", b"ff-1"), (b"245", b"04" + sub(b"a", "Teacher’s guide.".encode()))]),
    record(ord("a"), [(b"001", b"ff-2"),
                      (b"245", b"04" + sub(b"a", b"The coming revolution in teacher licensure :")),
                      (b"260", b"  " + sub(b"a", b"[Washington, D.C.:") + SF + "\ufffd".encode() +
                       b"bAssociation of Teacher Educators]" + sub(b"c", b"1994.")),
                      (b"700", b"1 " + sub(b"a", b"Wise, Arthur E."))]),
])

write("illegal-tags.mrc", [
    record(ord("a"), [(b"001", b"ht-%d" % n), (b"245", b"10" + sub(b"a", b"Report %d." % n))] + extra)
    for n, extra in [
        (1, [(b"CID", b"  " + sub(b"a", b"000001")), (b"HOL", b"  " + sub(b"0", b"sdr-1") + sub(b"c", b"MIU"))]),
        (2, [(b"2X5", b"10" + sub(b"a", b"Lost title")), (b"CID", b"  " + sub(b"a", b"000002"))]),
        (3, [(b"DAT", b"  " + sub(b"a", b"20120101")), (b"HOL", b"  " + sub(b"0", b"sdr-3"))]),
        (4, [(b"CID", b"  " + sub(b"a", b"000004")), (b"500", b"  " + sub(b"a", b"Note."))]),
    ]
])
