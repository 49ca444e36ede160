#!/usr/bin/env python3
"""Writes a file of ordinary ISO 2709 bibliographic records of about the
given size, for the record dump benchmark.

usage: gen_bench_records.py CHARSET MEGABYTES OUTPUT
CHARSET: gbk (CNMARC-style Chinese records), utf-8 (MARC 21, leader/09 "a",
Latin with diacritics and some Chinese), marc8 (MARC 21, leader/09 blank,
Latin with MARC-8 diacritics, now and then Cyrillic and East Asian text),
marc21-gbk (MARC 21, leader/09 blank, Chinese text in GBK, as Chinese library
systems exchange MARC 21 records)."""
import random, sys

charset, megabytes, output = sys.argv[1], float(sys.argv[2]), sys.argv[3]
rng = random.Random(4711)
D, FT, RT = '\x1f', '\x1e', '\x1d'

words = ("library catalogue history science modern studies national collected works theory practice "
         "introduction journal society culture language literature economic development university press "
         "report annual review survey records methods analysis").split()
latin = ("Müller Gödel Dvořák Łódź São Paulo Café Señor Zürich Kraków Ångström Renée Bibliothèque "
         "française España über naïve").split()
chinese = "中国图书馆分类法国家出版社北京上海研究文学历史经济发展大学学报社会科学技术理论实践概论丛书"

def phrase(n, pool):
    return ' '.join(rng.choice(pool) for _ in range(n))

def han(n):
    return ''.join(rng.choice(chinese) for _ in range(n))

# MARC-8 pieces (bytes): ANSEL diacritics precede the letter.
m8_latin = [b'M\xe8uller', b'G\xe8odel', b'Dvo\xe9r\xe2ak', b'\xa1\xe2od\xe2z', b'S\xe4ao Paulo', b'Caf\xe2e',
            b'Se\xe4nor', b'Z\xe8urich', b'Krak\xe2ow', b'\xeaAngstr\xe8om', b'Ren\xe2ee', b'Biblioth\xe1eque',
            b'fran\xf0caise', b'Espa\xe4na', b'\xe8uber', b'na\xe8ive']
m8_other = [b'\x1b(NbIBLIOTEKA\x1b(B', b'\x1b$1!04K7o\'7t\x1b(B', b'\x1b(SFnnjplm\x1b(B']

def m8_phrase(n):
    parts = []
    for _ in range(n):
        r = rng.random()
        if r < 0.6:
            parts.append(rng.choice(words).encode())
        elif r < 0.97:
            parts.append(rng.choice(m8_latin))
        else:
            parts.append(rng.choice(m8_other))
    return b' '.join(parts)

def fields_text(i):
    if charset == 'gbk':
        return [
            ('001', 'CAL %012d' % i),
            ('005', '20240101120000.0'),
            ('010', '  ' + D + 'a978-7-%03d-%05d-%d' % (i % 1000, i % 100000, i % 10) + D + 'dCNY%d.00' % (20 + i % 80)),
            ('100', '  ' + D + 'a20240101d2023    em y0chiy0121    ea'),
            ('101', '0 ' + D + 'achi'),
            ('200', '1 ' + D + 'a' + han(rng.randint(4, 14)) + D + 'f' + han(3) + '著' + D + 'g' + han(5) + '译'),
            ('210', '  ' + D + 'a北京' + D + 'c' + han(6) + '出版社' + D + 'd2023'),
            ('215', '  ' + D + 'a%d页' % rng.randint(100, 900) + D + 'd26cm'),
            ('225', '2 ' + D + 'a' + han(6) + '丛书'),
            ('330', '  ' + D + 'a' + han(rng.randint(60, 160))),
            ('606', '0 ' + D + 'a' + han(4) + D + 'x' + han(2) + D + 'j' + han(2)),
            ('606', '0 ' + D + 'a' + han(5) + D + 'y中国'),
            ('690', '  ' + D + 'aI%d.%d' % (i % 100, i % 10) + D + 'v5'),
            ('701', ' 0' + D + 'a' + han(3) + D + '4著'),
            ('801', ' 0' + D + 'aCN' + D + 'b' + 'NLC' + D + 'c20240101'),
        ], 'nam0 ', ' a', True
    if charset == 'marc21-gbk':
        return [
            ('001', 'CAL%012d' % i),
            ('005', '20240101120000.0'),
            ('008', '240101s2023    cc            000 0 chi  '),
            ('020', '  ' + D + 'a978-7-%03d-%05d-%d' % (i % 1000, i % 100000, i % 10) + D + 'cCNY%d.00' % (20 + i % 80)),
            ('040', '  ' + D + 'aNLC' + D + 'bchi' + D + 'cNLC'),
            ('100', '1 ' + D + 'a' + han(3) + D + 'd1950-'),
            ('245', '10' + D + 'a' + han(rng.randint(4, 14)) + ' /' + D + 'c' + han(3) + '著 ; ' + han(3) + '译.'),
            ('260', '  ' + D + 'a北京 :' + D + 'b' + han(6) + '出版社,' + D + 'c2023.'),
            ('300', '  ' + D + 'a%d页 ;' % rng.randint(100, 900) + D + 'c26 cm.'),
            ('490', '1 ' + D + 'a' + han(6) + '丛书'),
            ('520', '  ' + D + 'a' + han(rng.randint(60, 160))),
            ('650', ' 7' + D + 'a' + han(4) + D + 'x' + han(2) + D + '2cct'),
            ('650', ' 7' + D + 'a' + han(5) + D + 'z中国' + D + '2cct'),
            ('700', '1 ' + D + 'a' + han(3) + D + 'e译.'),
        ], 'nam  ', ' a', False
    return [
        ('001', 'ocm%09d' % i),
        ('005', '20240101120000.0'),
        ('008', '880715s1988    mau           000 0 eng  '),
        ('020', '  ' + D + 'a%010d' % (i * 7919 % 10**10)),
        ('040', '  ' + D + 'aDLC' + D + 'cDLC' + D + 'dOCLC'),
        ('100', '1 ' + D + 'a' + 'LATIN1' + ', ' + phrase(1, words).title() + ',' + D + 'd1950-'),
        ('245', '10' + D + 'a' + 'TEXT6' + ' :' + D + 'b' + phrase(4, words) + ' /' + D + 'c' + 'LATIN2' + '.'),
        ('250', '  ' + D + 'a2nd ed.'),
        ('260', '  ' + D + 'aNew York :' + D + 'b' + phrase(2, words).title() + ',' + D + 'c%d.' % (1950 + i % 70)),
        ('300', '  ' + D + 'axii, %d p. :' % rng.randint(100, 900) + D + 'bill. ;' + D + 'c24 cm.'),
        ('490', '1 ' + D + 'a' + phrase(3, words).title() + ' ;' + D + 'vv. %d' % (i % 40)),
        ('504', '  ' + D + 'aIncludes bibliographical references (p. %d-%d) and index.' % (i % 300, i % 300 + 12)),
        ('520', '  ' + D + 'a' + 'TEXT40'),
        ('650', ' 0' + D + 'a' + phrase(2, words).title() + D + 'x' + phrase(1, words).title() + '.'),
        ('650', ' 0' + D + 'a' + phrase(2, words).title() + D + 'zFrance' + D + 'xHistory.'),
        ('700', '1 ' + D + 'a' + 'LATIN1' + ', ' + phrase(1, words).title() + '.'),
        ('856', '40' + D + 'uhttp://catalogue.example.org/record/%d' % i),
    ], 'nam ' + (' ' if charset == 'marc8' else 'a'), ' a', False

def encode_field(text):
    """The field's bytes: placeholders become text in the record's character set."""
    def fill(t):
        out = b''
        while t:
            for key in ('LATIN1', 'LATIN2', 'TEXT6', 'TEXT40'):
                if t.startswith(key):
                    n = {'LATIN1': 1, 'LATIN2': 2, 'TEXT6': 6, 'TEXT40': 40}[key]
                    if charset == 'marc8':
                        out += m8_phrase(n)
                    else:
                        pool = latin if key.startswith('LATIN') else words + latin
                        s = phrase(n, pool)
                        if key == 'TEXT40' and rng.random() < 0.2:
                            s += ' ' + han(12)
                        out += s.encode('utf-8')
                    t = t[len(key):]
                    break
            else:
                out += t[0].encode('gbk' if charset in ('gbk', 'marc21-gbk') else 'utf-8')
                t = t[1:]
        return out
    return fill(text)

written = 0
limit = int(megabytes * 1024 * 1024)
i = 0
with open(output, 'wb') as out:
    while written < limit:
        i += 1
        fields, l0509, l1718, cn = fields_text(i)
        directory = b''
        data = b''
        for tag, text in fields:
            f = encode_field(text) + FT.encode()
            directory += b'%s%04d%05d' % (tag.encode(), len(f), len(data))
            data += f
        directory += FT.encode()
        base = 24 + len(directory)
        total = base + len(data) + 1
        leader = b'%05d' % total + l0509.encode() + b'22' + b'%05d' % base + l1718.encode() + (b' 450 ' if cn else b' 4500')
        record = leader + directory + data + RT.encode()
        out.write(record)
        written += len(record)
print(f"{output}: {i} records, {written} bytes")
