#!/usr/bin/env python3
"""Writes the small ISO 2709 files of this folder: one MARC 21 record file
for each way a record's bytes can disagree with what its leader or file name
says.  Run it from anywhere; the files are kept in the repository, so it is
needed only to change them.

  utf8-blank09.mrc      UTF-8 text (French letters written as base and
                        combining mark, a Chinese title) under leader/09
                        blank, which says MARC-8
  cp1251-blank09.mrc    Windows-1251 Cyrillic under leader/09 blank: neither
                        MARC-8 nor UTF-8
  eacc-damaged.mrc      MARC-8 with a Japanese title in the East Asian set,
                        its escape sequences damaged (a lone ESC, a cut
                        character), after a whole record
  eight-bad5.mrc        eight MARC-8 records; record 5's directory gives a
                        field length that is not a number
  nsb-nse.mrc           MARC-8 with the non-sort marks 0x88 and 0x89
  decomposed-gbk.mrc    UTF-8 (leader/09 "a") with a and e written as base
                        and combining grave and acute, as many MARC 21
                        records carry them: GBK holds both letters composed
  utf8-named.opl        UTF-8 (leader/09 "a") in a file whose name says GBK:
                        a transliterated Russian name with a combining breve
                        (two bytes in UTF-8, one GBK character too), and a
                        Chinese title that GBK cannot be a reading of
  leader19.mrc          MARC 21 leader/19 (multipart resource record level)
                        not blank: a set in UTF-8 (leader/09 "a", /19 "a",
                        a Chinese title) and one of its parts in MARC-8
                        (leader/09 blank, /19 "b", plain ASCII)

and one record file of each kind a file named ".dat", ".mrc" or ".iso"
holds, whose name says nothing of its encoding:

  marc8-diacritics.mrc  MARC 21 in MARC-8 (leader/09 blank), "à" and "é"
                        written by Perl's MARC::Charset as the combining
                        grave and acute before their letters
  utf8-blank09-latin.mrc  MARC 21 in UTF-8 under a blank leader/09, Latin
                        letters only, each of whose UTF-8 sequences is also
                        a pair of MARC-8 characters ("é" C3 A9 is "©♭")
  unimarc-nsb.mrc       UNIMARC in UTF-8 with the non-sort marks U+0088 and
                        U+0089 and an em dash: bytes only UTF-8 reads
  unimarc-nsb-latin.mrc UNIMARC in UTF-8 with the non-sort marks and Latin
                        letters of two bytes only: GBK reads the bytes too,
                        as as many characters
  cnmarc-gbk.mrc        CNMARC in GBK (Chinese title, author and place)
  marc21-gbk.mrc        MARC 21 in GBK under a blank leader/09, as Chinese
                        library systems exchange it: bytes MARC-8 does not
                        define (0xD1 of "鲁迅"); the second record's "镕" is
                        a GBK character whose trail byte is ASCII ("F")
  marc21-gbk-both.mrc   MARC 21 in GBK under a blank leader/09 whose bytes
                        MARC-8 reads too ("长江" B3 A4 BD AD is "đÞưƯ" in
                        MARC-8): two such records
"""
import os
import subprocess
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
FT, RT, SF = b"\x1e", b"\x1d", b"\x1f"


def record(fields, coding=b" ", status=b"n", kind=b"am", bad_length_at=None, level19=b" "):
    """One record: fields are (tag, data) with data the field's bytes without
    its terminator (a data field starts with its indicators)."""
    directory, data = b"", b""
    for i, (tag, body) in enumerate(fields):
        body += FT
        length = b"%04d" % len(body)
        if bad_length_at == i:
            length = b"00x9"
        directory += tag + length + b"%05d" % len(data)
        data += body
    directory += FT
    base = 24 + len(directory)
    total = base + len(data) + 1
    leader = b"%05d" % total + status + kind + b" " + coding + b"22" + b"%05d" % base + b" a" + level19 + b"4500"
    assert len(leader) == 24
    return leader + directory + data + RT


def unimarc_record(fields):
    """One UNIMARC or CNMARC record: leader/09 blank (undefined), "0" at
    leader/08 and "450 " at /20-23."""
    directory, data = b"", b""
    for tag, body in fields:
        body += FT
        directory += tag + b"%04d" % len(body) + b"%05d" % len(data)
        data += body
    directory += FT
    base = 24 + len(directory)
    total = base + len(data) + 1
    leader = b"%05d" % total + b"nam0 22" + b"%05d" % base + b"   450 "
    assert len(leader) == 24
    return leader + directory + data + RT


def marc8(text):
    """MARC-8 bytes of `text`, written by Perl's MARC::Charset (not by the
    program), from the text's decomposed form."""
    script = ("use MARC::Charset qw(utf8_to_marc8); use Unicode::Normalize; use Encode;"
              "binmode STDIN; binmode STDOUT; local $/; my $s = decode('UTF-8', <STDIN>);"
              "print utf8_to_marc8(NFD($s));")
    return subprocess.run(["perl", "-e", script], input=text.encode("utf-8"), capture_output=True,
                          check=True).stdout


def marc8_reading(data):
    """Perl's MARC::Charset reading of MARC-8 bytes, or None where it finds
    no mapping."""
    script = ("use MARC::Charset qw(marc8_to_utf8); use Encode; binmode STDIN; binmode STDOUT; local $/;"
              "MARC::Charset->ignore_errors(0); my $u = marc8_to_utf8(<STDIN>);"
              "print encode('UTF-8', defined $u ? $u : '');")
    done = subprocess.run(["perl", "-e", script], input=data, capture_output=True)
    return done.stdout.decode("utf-8") if done.returncode == 0 and not done.stderr else None


def sub(code, text):
    return SF + code + text


def write(name, records):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"".join(records))


def main():
    french = "Le Cygne a\u0300 l'e\u0301tang".encode("utf-8")
    write("utf8-blank09.mrc", [
        record([(b"001", b"u8b-1"),
                (b"245", b"10" + sub(b"a", "中文书名测试".encode("utf-8")) + sub(b"b", french))]),
        record([(b"001", b"u8b-2"),
                (b"100", b"1 " + sub(b"a", "Dvor\u030ca\u0301k, Antoni\u0301n".encode("utf-8"))),
                (b"245", b"10" + sub(b"a", b"Rusalka"))]),
    ])
    cyrillic = "Библиотека 1999 г. Мая".encode("cp1251")
    write("cp1251-blank09.mrc", [
        record([(b"001", b"cp-1"), (b"245", b"10" + sub(b"a", cyrillic))]),
    ])
    # ESC $ 1 (East Asian set), then 日本史 (0x214273 0x214369 0x21353D) and
    # the return to ASCII; the second record has a cut character and a lone
    # ESC before a letter.
    japanese = b"\x1b$1" + b"\x21\x42\x73\x21\x43\x69\x21\x35\x3d" + b"\x1b(B"
    damaged = b"\x1b$1" + b"\x21\x42\x73\x21\x43\x69\x21\x35" + b"\x1b(B" + b" \x1bxyz"
    write("eacc-damaged.mrc", [
        record([(b"001", b"ea-1"), (b"245", b"10" + sub(b"a", japanese + b" no rekishi"))]),
        record([(b"001", b"ea-2"), (b"245", b"10" + sub(b"a", damaged + b" no rekishi"))]),
    ])
    eight = []
    for n in range(1, 9):
        fields = [(b"001", b"rec-%d" % n),
                  (b"245", b"10" + sub(b"a", b"Title number %d" % n) + sub(b"c", b"Caf\xe2e")),
                  (b"500", b"  " + sub(b"a", b"Note %d" % n))]
        eight.append(record(fields, bad_length_at=1 if n == 5 else None))
    write("eight-bad5.mrc", eight)
    write("nsb-nse.mrc", [
        record([(b"001", b"ns-1"),
                (b"245", b"14" + sub(b"a", b"\x88The \x89Annals of M\xe8unchen"))]),
    ])
    write("decomposed-gbk.mrc", [
        record([(b"001", b"dg-1"),
                (b"245", b"10" + sub(b"a", "Voila\u0300 l'e\u0301te\u0301 中文".encode("utf-8")))],
               coding=b"a"),
    ])
    write("utf8-named.opl", [
        record([(b"001", b"op-1"),
                (b"100", b"1 " + sub(b"a", "Chai\u0306kovskii\u0306, Petr Il\u02b9ich".encode("utf-8")))],
               coding=b"a"),
        record([(b"001", b"op-2"), (b"245", b"10" + sub(b"a", "中文书名测试".encode("utf-8")))], coding=b"a"),
        record([(b"001", b"op-3"), (b"245", b"10" + sub(b"a", b"Plain ASCII"))], coding=b"a"),
    ])
    write("leader19.mrc", [
        record([(b"001", b"set-1"),
                (b"245", b"00" + sub(b"a", "红楼梦 :".encode("utf-8")) + sub(b"b", "一百二十回".encode("utf-8"))),
                (b"505", b"0 " + sub(b"a", b"v. 1-4"))],
               coding=b"a", level19=b"a"),
        record([(b"001", b"set-1-v1"),
                (b"245", b"10" + sub(b"a", b"Volume one")),
                (b"773", b"0 " + sub(b"w", b"set-1"))],
               level19=b"b"),
    ])

    # The files a name that says nothing holds.
    cygne, dvorak = "Le Cygne \u00e0 l'\u00e9tang", "Dvo\u0159\u00e1k, Anton\u00edn"
    title8, name8 = marc8(cygne), marc8(dvorak)
    assert b"\xe1a" in title8 and b"\xe2e" in title8, title8  # combining grave, acute before their letters
    write("marc8-diacritics.mrc", [
        record([(b"001", b"m8d-1"), (b"100", b"1 " + sub(b"a", name8)),
                (b"245", b"13" + sub(b"a", title8))]),
    ])
    latin = "Caf\u00e9 soci\u00e9t\u00e9 / M\u00fcller"
    assert marc8_reading(latin.encode("utf-8")) not in (None, latin), "MARC-8 must read the UTF-8 bytes too"
    write("utf8-blank09-latin.mrc", [
        record([(b"001", b"u8l-1"), (b"245", b"10" + sub(b"a", latin.encode("utf-8")))]),
    ])
    petit = "\u0088Le \u0089petit prince \u2014 r\u00e9cit"
    auteur = "Saint-Exup\u00e9ry, Antoine de"
    only_utf8 = petit.encode("utf-8")
    gbk_reading = only_utf8.decode("gbk", errors="replace")
    assert "\ufffd" in gbk_reading or len(gbk_reading) != len(petit), "GBK must not read it as the same text"
    write("unimarc-nsb.mrc", [
        unimarc_record([(b"001", b"un-1"), (b"200", b"1 " + sub(b"a", only_utf8) + sub(b"f", auteur.encode("utf-8")))]),
    ])
    both = "\u0088Le \u0089petit prince / Saint-Exup\u00e9ry"
    assert len(both.encode("utf-8").decode("gbk")) == len(both), "GBK must read it as as many characters"
    write("unimarc-nsb-latin.mrc", [
        unimarc_record([(b"001", b"unl-1"), (b"200", b"1 " + sub(b"a", both.encode("utf-8")))]),
    ])
    write("cnmarc-gbk.mrc", [
        unimarc_record([(b"001", b"cg-1"),
                        (b"200", b"1 " + sub(b"a", "红楼梦".encode("gbk")) + sub(b"f", "曹雪芹著".encode("gbk"))),
                        (b"210", b"  " + sub(b"a", "北京".encode("gbk")) + sub(b"c", "人民文学出版社".encode("gbk")))]),
    ])

    gbk_record = [
        record([(b"001", b"mg-1"), (b"008", b"730101s1973    cc            000 1 chi  "),
                (b"100", b"1 " + sub(b"a", "鲁迅".encode("gbk"))),
                (b"245", b"10" + sub(b"a", "呐喊 /".encode("gbk")) + sub(b"c", "鲁迅著".encode("gbk"))),
                (b"260", b"  " + sub(b"a", "北京 :".encode("gbk")) + sub(b"b", "人民文学出版社,".encode("gbk"))
                 + sub(b"c", b"1973."))]),
        record([(b"001", b"mg-2"),
                (b"100", b"1 " + sub(b"a", "朱镕基".encode("gbk"))),
                (b"245", b"10" + sub(b"a", "讲话实录".encode("gbk")))]),
    ]
    for r in gbk_record:
        assert marc8_reading(r) is None, "MARC-8 must not read it"
    assert "镕".encode("gbk")[1:] == b"F"
    write("marc21-gbk.mrc", gbk_record)
    both = [
        record([(b"001", b"mgb-1"), (b"100", b"1 " + sub(b"a", "陈长江".encode("gbk"))),
                (b"245", b"10" + sub(b"a", "长江".encode("gbk")))]),
        record([(b"001", b"mgb-2"), (b"245", b"10" + sub(b"a", "长城".encode("gbk")))]),
    ]
    for r in both:
        assert marc8_reading(r) is not None, "MARC-8 must read it too"
        r.decode("gbk")
    write("marc21-gbk-both.mrc", both)


if __name__ == "__main__":
    main()
