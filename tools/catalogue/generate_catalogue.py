#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes resources/catalogue.txt, the satellite catalogue's string table.

Run by hand when the catalogue changes; the build only reads the text file it
writes. Real transponders come from Debian's dtv-scan-tables
(apt-get install dtv-scan-tables; tested with 0+git20190925.6d01903-0.1):
each satellite takes the lists of its orbital position, keeps the
transponders inside its frequency and symbol-rate ranges and, where the lists
hold fewer than the satellite needs, adds plausible ones from a fixed seed, so
the output is the same on every run. Entries the program's users know by id
that code and tests rely on are fixed below. tools/catalogue/CatalogueCheck.cpp checks the result.

usage: generate_catalogue.py [--scan-tables DIR] [--output FILE]
"""

import argparse
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, '..', '..', 'resources', 'catalogue.txt')

# k, name, count, form, polarity counts, frequency range and symbol-rate
# range as written, scan-table files, fixed entries {id: text}.
SATELLITES = [
    dict(k=1, name='Sirius 2/3', n=49, form='kHz', pol=dict(H=29, V=20),
         freq=(11721000, 12735000), sr=(2847000, 27500000),
         sources=['Sirius-5.0E', 'Astra-4A-4.8E', 'SES-5-5.0E'],
         fixed={1002: '11721000,H,17140000'}),
    dict(k=2, name='Eutelsat W3A', n=92, form='kHz', pol=dict(H=53, V=39),
         freq=(10873000, 12720000), sr=(2139000, 30000000),
         sources=['Eutelsat-7A-7.0E', 'Eutelsat-7B-7.0E'], fixed={}),
    dict(k=3, name='Eutelsat W1', n=70, form='MHz5', pol=dict(H=35, V=35),
         freq=(10960, 12739), sr=(2170, 33300),
         sources=['Eutelsat-10A-10.0E'],
         fixed={3071: '12739,V, 5632,34'}),
    dict(k=4, name='Hotbird 1-5', n=95, form='kHz', pol=dict(H=48, V=47),
         freq=(10719000, 12731000), sr=(5632000, 29900000),
         sources=['Hotbird-13.0E'], fixed={}),
    dict(k=5, name='Eutelsat W2', n=80, form='MHz5', pol=dict(H=49, V=31),
         freq=(10957, 12725), sr=(2500, 30000),
         sources=['EutelsatW2-16E', 'Eutelsat-16A-16.0E'], fixed={}),
    dict(k=6, name='Astra 1A-H, 2C', n=71, form='kHz', pol=dict(H=32, V=39),
         freq=(10772000, 12729000), sr=(22000000, 27500000),
         sources=['Astra-19.2E', 'Astra-1KR-19.2E', 'Astra-1L-19.2E',
                  'Astra-1M-19.2E', 'Astra-1N-19.2E'], fixed={}),
    # Ku-band only from the lists; the four C-band entries are fixed.
    dict(k=7, name='Arabsat 2A, 3A', n=39, form='MHz5', pol=dict(H=24, V=15),
         freq=(10700, 12073), sr=(2200, 27500),
         sources=['Badr-4-26.0E', 'Badr-5-26.0E', 'Badr-6-26.0E', 'Badr-7-26.0E'],
         fixed={7025: '3932,H, 2200,34', 7038: '3786,V, 4500,78',
                7039: '3843,H, 6110,34', 7040: '4064,V,13330,78'}),
    dict(k=8, name='Eutelsat Sesat, Eutelsat W4', n=56, form='MHz5',
         pol=dict(H=30, V=15, L=7, R=4),
         freq=(10957, 12707), sr=(2500, 27500),
         sources=['Eutelsat-36B-35.9E'],
         fixed={8002: '10958,H, 6111,34', 8032: '12073,L,27500,34',
                8039: '12245,R,27500,34'}),
    dict(k=9, name='Turksat 1C', n=148, form='MHz', pol=dict(H=51, V=97),
         freq=(10953, 12747), sr=(2000, 27283),
         sources=['Turksat-42.0E', 'Trksat-3A-42.0E'],
         fixed={9002: '10953,H,3600,34', 9031: '11159,V,2596,',
                9125: '12623,V,2278,', 9149: '12747,V,2941,34'}),
    dict(k=10, name='Hispasat 1A, 1B, 1C', n=85, form='MHz5', pol=dict(H=42, V=43),
         freq=(11463, 12687), sr=(3514, 30000),
         sources=['Hispasat-30.0W', 'Hispasat-30W-4-30.0W', 'Hispasat-30W-5-30.0W'],
         fixed={10086: '12671,V,28126,56'}),
]

FEC_CODES = {'1/2': '12', '2/3': '23', '3/4': '34', '5/6': '56', '7/8': '78'}
# Code rates for transponders whose list gives none of the five (AUTO, DVB-S2
# rates): weighted towards 3/4 as on most DVB-S transponders of the time.
FEC_FILL = ['34'] * 6 + ['23', '56', '78', '12']
# Symbol rates (thousands) for added transponders: common DVB-S rates.
SR_FILL = [27500, 27500, 27500, 27500, 22000, 30000, 6111, 5632, 4340, 3255,
           2894, 2963, 4444, 5925, 8000, 13333, 2222, 3000, 26480, 6510, 2500]


def read_scan_table(path):
    """Transponders of one dtv-scan-tables file: (kHz, letter, sym/s, fec)."""
    entries, cur = [], None
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            line = line.strip()
            if line.startswith('['):
                cur = {}
                entries.append(cur)
            elif '=' in line and cur is not None:
                key, value = (x.strip() for x in line.split('=', 1))
                cur[key] = value
    out = []
    for e in entries:
        try:
            out.append((int(e['FREQUENCY']), e['POLARIZATION'][0],
                        int(e['SYMBOL_RATE']), e.get('INNER_FEC', 'AUTO')))
        except (KeyError, ValueError, IndexError):
            continue
    return out


class Entry:
    def __init__(self, freq, pol, sr, fec):
        self.freq, self.pol, self.sr, self.fec = freq, pol, sr, fec

    def text(self, form):
        if form == 'kHz':
            return f'{self.freq},{self.pol},{self.sr}'
        if form == 'MHz5':
            return f'{self.freq},{self.pol},{self.sr:5d},{self.fec}'
        return f'{self.freq},{self.pol},{self.sr},{self.fec}'


def parse_text(text, form):
    fields = text.split(',')
    fec = fields[3] if len(fields) > 3 else ''
    return Entry(int(fields[0]), fields[1], int(fields[2]), fec)


def build_satellite(sat, scan_dir):
    form, k = sat['form'], sat['k']
    base = k * 1000
    rng = random.Random(k)
    fmin, fmax = sat['freq']
    smin, smax = sat['sr']
    scale = 1 if form == 'kHz' else 1000

    fixed = {i: parse_text(t, form) for i, t in sat['fixed'].items()}
    taken = {(e.freq, e.pol) for e in fixed.values()}

    # Real transponders inside the ranges, one per frequency and polarity.
    candidates = []
    for name in sat['sources']:
        for khz, pol, sr, fec in read_scan_table(os.path.join(scan_dir, name)):
            freq = (khz + scale // 2) // scale
            rate = (sr + scale // 2) // scale
            if not (fmin <= freq <= fmax and smin <= rate <= smax):
                continue
            if pol not in sat['pol'] or (freq, pol) in taken:
                continue
            taken.add((freq, pol))
            code = FEC_CODES.get(fec) or rng.choice(FEC_FILL)
            candidates.append(Entry(freq, pol, rate, code))

    need = dict(sat['pol'])
    for e in fixed.values():
        need[e.pol] -= 1

    chosen = []
    for pol in sorted(need):
        have = sorted((e for e in candidates if e.pol == pol), key=lambda e: e.freq)
        if len(have) > need[pol]:
            # Spread the kept ones across the band.
            step = len(have) / need[pol]
            have = [have[int(i * step)] for i in range(need[pol])]
        chosen.extend(have)
        for _ in range(need[pol] - len(have)):
            chosen.append(added_entry(rng, pol, sat, taken, scale))

    entries = chosen + list(fixed.values())
    ensure_extremes(entries, fixed, sat, rng)

    free = sorted((e for e in chosen), key=lambda e: (e.freq, e.pol))
    ids = {}
    slots = [base + 2 + i for i in range(sat['n']) if base + 2 + i not in fixed]
    assert len(slots) == len(free), (sat['name'], len(slots), len(free))
    ids.update(zip(slots, free))
    ids.update(fixed)
    keys = [(e.freq, e.pol) for e in ids.values()]
    assert len(set(keys)) == len(keys), f'{sat["name"]}: a transponder twice'
    return [(i, ids[i].text(form)) for i in sorted(ids)]


def added_entry(rng, pol, sat, taken, scale):
    """A plausible transponder on a whole MHz, at least 4 MHz from any other
    of the same polarity."""
    unit = 1000 if scale == 1 else 1   # written units per MHz
    fmin, fmax = sat['freq']
    smin, smax = sat['sr']
    lo = max(fmin // unit, 10700)
    hi = fmax // unit
    for _ in range(100000):
        freq = rng.randint(lo, hi) * unit
        if all(abs(f - freq) >= 4 * unit for f, p in taken if p == pol):
            break
    else:
        raise SystemExit(f'no room for another {pol} transponder on {sat["name"]}')
    taken.add((freq, pol))
    rates = [r for r in SR_FILL if smin <= r * unit <= smax]
    return Entry(freq, pol, rng.choice(rates) * unit, rng.choice(FEC_FILL))


def ensure_extremes(entries, fixed, sat, rng):
    """Moves the nearest non-fixed entries onto the written range ends."""
    fmin, fmax = sat['freq']
    smin, smax = sat['sr']
    loose = [e for e in entries if e not in fixed.values()]
    kband = [e for e in loose if e.freq >= 10700 or sat['form'] == 'kHz']
    if sat['k'] == 7:
        fmin = min(e.freq for e in fixed.values())
    if not any(e.freq == fmin for e in entries):
        min(kband, key=lambda e: e.freq).freq = fmin
    if not any(e.freq == fmax for e in entries):
        max(kband, key=lambda e: e.freq).freq = fmax
    if not any(e.sr == smin for e in entries):
        min(loose, key=lambda e: e.sr).sr = smin
    if not any(e.sr == smax for e in entries):
        max(loose, key=lambda e: e.sr).sr = smax


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--scan-tables', default='/usr/share/dvb/dvb-s')
    parser.add_argument('--output', default=DEFAULT_OUTPUT)
    args = parser.parse_args()

    lines = [
        '# Satellite catalogue: the string table compiled into the program.',
        '# Written by tools/catalogue/generate_catalogue.py; checked by',
        '# tools/catalogue/CatalogueCheck.cpp. One string a line: the id, a blank,',
        '# the text in double quotes (\\" and \\\\ escape a quote and a backslash,',
        '# \\xHH an 8-bit character). Satellite k: name at k*1000, entry count',
        '# at k*1000+1, the entries from k*1000+2 on.',
    ]
    for sat in SATELLITES:
        base = sat['k'] * 1000
        lines.append('')
        lines.append(f'{base} "{sat["name"]}"')
        lines.append(f'{base + 1} "{sat["n"]}"')
        for i, text in build_satellite(sat, args.scan_tables):
            lines.append(f'{i} "{text}"')
    with open(args.output, 'w', encoding='ascii', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
