#!/usr/bin/python3
"""Writes the readings of the pinyin database (VURIR.mdb) that brelmio-seed
fills: resources/seed/pinyin/word.tsv (words) and cell.tsv (characters).

    /usr/bin/python3 tools/gen_pinyin_data.py resources/seed/pinyin

Sources, both Debian packages (a developer tool: the build does not need them):
  rime-data-pinyin-simp  /usr/share/rime-data/pinyin_simp.dict.yaml
                         (Apache-2.0; weighted words of 2-4 characters and
                         weighted characters)
  unicode-data           /usr/share/unicode/Unihan_Readings.txt.bz2 (Unicode
                         licence): kMandarin, for the GBK characters the first
                         lacks (its first, customary, reading only); and every
                         reading a character has (kMandarin, kHanyuPinyin,
                         kXHC1983, kTGHZ2013), against which the hand lists
                         below are checked.
and the short hand lists below: words of cataloguing that the first lacks, the
readings characters have as surnames, and compound surnames and place names
read otherwise than their characters commonly are.

Readings are lower case, syllables separated by one blank, without tones, with
"ü" for u-umlaut.  Only entries whose characters GBK holds are written (the
program looks up only double-byte characters).  A word or character keeps its
readings by weight, the heaviest first; a further reading is kept only when
its weight is at least a tenth of the first's, so the program asks the
cataloguer to choose only where both readings are common.  A character's
reading as a surname is kept whatever its weight, after the common ones: the
chooser offers it wherever the character stands outside a word (a name is
rarely a word of the list), while the reading preselected stays the commonest.
A compound surname or a place name is a word of its own, read as it is.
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
    ('藏传', 'zang chuan'),
]

# Characters with a reading as a surname that is not their common one.  Each
# reading must be one the sources give the character.
SURNAME_READINGS = [
    ('单', 'shan'), ('解', 'xie'), ('区', 'ou'), ('查', 'zha'), ('乐', 'yue'), ('仇', 'qiu'),
    ('朴', 'piao'), ('曾', 'zeng'), ('翟', 'zhai'), ('盖', 'ge'), ('覃', 'qin'), ('召', 'shao'),
    ('缪', 'miao'), ('种', 'chong'), ('秘', 'bi'), ('繁', 'po'), ('洗', 'xian'), ('员', 'yun'),
    ('句', 'gou'), ('宓', 'fu'), ('隗', 'wei'), ('折', 'she'), ('祭', 'zhai'), ('能', 'nai'),
    ('都', 'du'), ('柏', 'bai'), ('蕃', 'pi'), ('莘', 'xin'), ('那', 'na'),
    ('褚', 'chu'), ('叶', 'ye'), ('乜', 'nie'), ('粘', 'nian'), ('朝', 'chao'), ('颉', 'xie'),
    ('重', 'chong'), ('藏', 'zang'), ('应', 'ying'), ('相', 'xiang'), ('晟', 'cheng'), ('郇', 'huan'),
    ('冯', 'feng'), ('贾', 'jia'), ('殷', 'yin'), ('车', 'che'), ('沈', 'shen'), ('石', 'shi'),
]

# Compound surnames, read as one word.
COMPOUND_SURNAMES = [
    ('万俟', 'mo qi'), ('尉迟', 'yu chi'), ('单于', 'chan yu'), ('长孙', 'zhang sun'), ('澹台', 'tan tai'),
    ('令狐', 'ling hu'), ('乐正', 'yue zheng'), ('亓官', 'qi guan'), ('鲜于', 'xian yu'), ('拓跋', 'tuo ba'),
]

# Place names (and peoples and states of history) whose characters are read
# otherwise there than commonly.  A word listed here replaces the list's
# readings of it.
PLACE_NAMES = [
    ('六安', 'lu an'), ('乐亭', 'lao ting'), ('铅山', 'yan shan'), ('东阿', 'dong e'), ('洪洞', 'hong tong'),
    ('会稽', 'kuai ji'), ('尉犁', 'yu li'), ('蔚县', 'yu xian'), ('吴堡', 'wu bu'), ('涡阳', 'guo yang'),
    ('大埔', 'da bu'), ('番禺', 'pan yu'), ('蚌埠', 'beng bu'), ('枞阳', 'zong yang'), ('黄陂', 'huang pi'),
    ('歙县', 'she xian'), ('莘县', 'shen xian'), ('犍为', 'qian wei'), ('牟平', 'mu ping'), ('浚县', 'xun xian'),
    ('荥阳', 'xing yang'), ('荥经', 'ying jing'), ('筠连', 'jun lian'), ('单县', 'shan xian'), ('乐清', 'yue qing'),
    ('柞水', 'zha shui'), ('栎阳', 'yue yang'), ('盱眙', 'xu yi'), ('十里堡', 'shi li pu'), ('莎车', 'sha che'),
    ('焉耆', 'yan qi'), ('龟兹', 'qiu ci'), ('吐蕃', 'tu bo'), ('月氏', 'yue zhi'), ('阿房宫', 'e pang gong'),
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


UNIHAN_READINGS = ('kMandarin', 'kHanyuPinyin', 'kXHC1983', 'kTGHZ2013')


def read_unihan():
    """Each character's customary reading (kMandarin's first) and every
    reading the fields above give it."""
    customary, every = {}, {}
    with bz2.open(UNIHAN, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            code, field, value = line.rstrip('\n').split('\t')
            if field not in UNIHAN_READINGS:
                continue
            ch = chr(int(code[2:], 16))
            if field == 'kMandarin':
                customary[ch] = plain(value.split(' ')[0])
            # "0117.100:chán 0207.100:dān" and "10263.070:dān,qiú": readings after the colons.
            for item in value.split(' '):
                for reading in item.split(':')[-1].split(','):
                    every.setdefault(ch, set()).add(plain(reading))
    return customary, every


def checked(hand, chars, unihan_every, per_character):
    """The hand list's entries, each syllable checked: against the readings
    the sources give its character when `per_character`, else only as a
    syllable of the language (a place may keep a local reading that no
    dictionary gives the character, as 乐亭 lao ting)."""
    syllables_known = {r for readings in chars.values() for r in readings if ' ' not in r}
    for zw, py in hand:
        syllables = py.split(' ')
        if len(syllables) != len(zw):
            sys.exit('%s: %s has not one syllable per character' % (zw, py))
        for ch, syllable in zip(zw, syllables):
            known = set(chars.get(ch, {})) | unihan_every.get(ch, set()) if per_character else syllables_known
            if syllable not in known:
                sys.exit('%s: the sources do not read %s as %s' % (zw, ch, syllable))
    return hand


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
    unihan_customary, unihan_every = read_unihan()
    surnames = {}
    for ch, reading in checked(SURNAME_READINGS, chars, unihan_every, True):
        surnames.setdefault(ch, []).append(reading)
    cell_rows = []
    asked_chars = 0
    for zw in sorted(chars):
        if not gbk(zw):
            continue
        kept = by_weight(chars[zw])
        kept += [r for r in surnames.get(zw, []) if r not in kept]
        asked_chars += len(kept) > 1
        cell_rows += [(zw, r) for r in kept]
    missing = [c for c in gbk_ideographs() if c not in chars]
    unihan = {ch: unihan_customary[ch] for ch in missing if ch in unihan_customary}
    for ch in missing:
        if ch in unihan:
            cell_rows.append((ch, unihan[ch]))
    cell_rows.sort(key=lambda r: r[0])  # stable: a character's readings keep their order

    hand = dict(HAND_WORDS + checked(COMPOUND_SURNAMES + PLACE_NAMES, chars, unihan_every, False))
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
        'Unihan readings of unicode-data (Unicode licence, see LICENSE.Unicode) and hand lists',
        'of cataloguing words, surname readings, compound surnames and place names.',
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
