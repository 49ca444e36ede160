#!/usr/bin/python3
"""Writes the readings of the pinyin database (VURIR.mdb) that brelmio-seed
fills: resources/seed/pinyin/word.tsv (words) and cell.tsv (characters).

    /usr/bin/python3 tools/gen_pinyin_data.py resources/seed/pinyin

Sources, both Debian packages (a developer tool: the build does not need them):
  rime-data-pinyin-simp  /usr/share/rime-data/pinyin_simp.dict.yaml
                         (Apache-2.0; weighted words of 2-4 characters and
                         weighted characters)
  unicode-data           /usr/share/unicode/Unihan_Readings.txt.bz2, kMandarin
                         (Unicode licence), for the GBK characters the first
                         lacks: its first (customary) reading only.
and the short hand list below, for words of cataloguing that the first lacks.

Readings are lower case, syllables separated by one blank, without tones, with
"ü" for u-umlaut.  Only entries whose characters GBK holds are written (the
program looks up only double-byte characters).  A word or character keeps its
readings by weight, the heaviest first; a further reading is kept only when
its weight is at least a tenth of the first's, so the program asks the
cataloguer to choose only where both readings are common.
"""
import bz2
import os
import sys
import unicodedata

RIME = '/usr/share/rime-data/pinyin_simp.dict.yaml'
UNIHAN = '/usr/share/unicode/Unihan_Readings.txt.bz2'

# Words of titles and imprints that the word list lacks, with their reading.
# A word listed here replaces the list's readings of it.
HAND_WORDS = [
    ('校勘', 'jiao kan'), ('校注', 'jiao zhu'), ('校释', 'jiao shi'), ('校点', 'jiao dian'),
    ('校订', 'jiao ding'), ('校补', 'jiao bu'), ('校笺', 'jiao jian'), ('校证', 'jiao zheng'),
    ('校记', 'jiao ji'), ('校录', 'jiao lu'), ('校译', 'jiao yi'), ('汇校', 'hui jiao'),
    ('乐府', 'yue fu'), ('乐律', 'yue lü'), ('乐理', 'yue li'), ('乐论', 'yue lun'), ('乐谱', 'yue pu'),
    ('乐志', 'yue zhi'), ('乐舞', 'yue wu'),
    ('重印', 'chong yin'), ('重刊', 'chong kan'), ('重订', 'chong ding'), ('重编', 'chong bian'),
    ('重版', 'chong ban'), ('重校', 'chong jiao'), ('重译', 'chong yi'), ('重排', 'chong pai'),
    ('重辑', 'chong ji'), ('重刻', 'chong ke'),
    ('行书', 'xing shu'), ('说文', 'shuo wen'), ('评传', 'ping zhuan'), ('长编', 'chang bian'),
    ('大藏经', 'da zang jing'), ('藏文', 'zang wen'), ('藏学', 'zang xue'), ('藏医', 'zang yi'),
    ('藏传', 'zang chuan'), ('单县', 'shan xian'), ('尉迟', 'yu chi'),
]


def plain(syllable):
    """A syllable without tone marks; u-umlaut kept as "ü"; lv/nv written lü/nü."""
    s = unicodedata.normalize('NFD', syllable.lower())
    s = ''.join(c for c in s if not unicodedata.combining(c) or c == '\u0308')
    s = unicodedata.normalize('NFC', s)
    if s in ('lv', 'nv', 'lve', 'nve'):
        s = s[0] + 'ü' + s[2:]
    elif s in ('lue', 'nue'):
        s = s[0] + 'üe'
    return s


def gbk(text):
    try:
        text.encode('gbk')
        return all(len(c.encode('gbk')) == 2 for c in text)
    except UnicodeEncodeError:
        return False


def read_rime():
    chars, words = {}, {}
    started = False
    with open(RIME, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line == '...':
                started = True
                continue
            if not started or not line or line.startswith('#'):
                continue
            zw, py, weight = line.split('\t')
            reading = ' '.join(plain(s) for s in py.split(' '))
            table = chars if len(zw) == 1 else words
            readings = table.setdefault(zw, {})
            readings[reading] = max(readings.get(reading, 0), int(weight))
    return chars, words


def by_weight(readings):
    """The readings kept, heaviest first: the first, and the others weighing at
    least a tenth of it."""
    ranked = sorted(readings.items(), key=lambda r: -r[1])
    first = ranked[0][1]
    return [r for r, w in ranked if w * 10 >= first]


def read_unihan(wanted):
    out = {}
    with bz2.open(UNIHAN, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or '\tkMandarin\t' not in line:
                continue
            code, _, value = line.rstrip('\n').split('\t')
            ch = chr(int(code[2:], 16))
            if ch in wanted:
                out[ch] = plain(value.split(' ')[0])
    return out


def gbk_ideographs():
    """Every CJK ideograph that GBK holds, in code point order."""
    ranges = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF)]
    return [chr(c) for lo, hi in ranges for c in range(lo, hi + 1) if gbk(chr(c))]


def write(path, header, rows):
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        for line in header:
            f.write('# %s\n' % line)
        for zw, py in rows:
            f.write('%s\t%s\n' % (zw, py))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else 'resources/seed/pinyin'
    chars, words = read_rime()
    cell_rows = []
    asked_chars = 0
    for zw in sorted(chars):
        if not gbk(zw):
            continue
        kept = by_weight(chars[zw])
        asked_chars += len(kept) > 1
        cell_rows += [(zw, r) for r in kept]
    missing = [c for c in gbk_ideographs() if c not in chars]
    unihan = read_unihan(set(missing))
    for ch in missing:
        if ch in unihan:
            cell_rows.append((ch, unihan[ch]))
    cell_rows.sort(key=lambda r: r[0])  # stable: a character's readings keep their order

    hand = dict(HAND_WORDS)
    word_rows = []
    asked_words = 0
    for zw in sorted(set(words) | set(hand)):
        if not gbk(zw):
            continue
        kept = [hand[zw]] if zw in hand else by_weight(words[zw])
        asked_words += len(kept) > 1
        word_rows += [(zw, r) for r in kept]

    common = [
        'Generated by tools/gen_pinyin_data.py.  Do not edit.',
        'Sources: rime-data-pinyin-simp (pinyin_simp.dict.yaml, Apache-2.0, see LICENSE.Apache-2.0),',
        'Unihan kMandarin of unicode-data (Unicode licence, see LICENSE.Unicode) and a hand list.',
        'zw<TAB>py: several rows of one zw are its readings, the commonest first.',
    ]
    write(os.path.join(out_dir, 'cell.tsv'),
          common + ['%d characters, %d of them from Unihan, %d with more than one reading.'
                    % (len({r[0] for r in cell_rows}), len(unihan), asked_chars)], cell_rows)
    write(os.path.join(out_dir, 'word.tsv'),
          common + ['%d words, %d with more than one reading.' % (len({r[0] for r in word_rows}), asked_words)],
          word_rows)
    print('cell: %d rows, %d characters from Unihan, %d with choices; word: %d rows, %d with choices'
          % (len(cell_rows), len(unihan), asked_chars, len(word_rows), asked_words), file=sys.stderr)


if __name__ == '__main__':
    main()
