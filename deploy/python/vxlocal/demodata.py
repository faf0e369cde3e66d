"""The demo account's files: drawings, PDF files and memos, made here from
code so nothing is downloaded and every start makes the same bytes.

Drawings (".KX5") are images the viewer page can show: vector plans (SVG)
and one scanned sheet (PNG, with the grain of a scanned paper). PDF files are
small, valid and a few pages long. Memos (".MMO") are UTF-8 text.

    python3 -m vxlocal.demodata OUTDIR    writes every object as OUTDIR/<key>
"""

import os
import random
import struct
import sys
import zlib
from xml.sax.saxutils import escape

DEMO_FOLDER = 'demo_drawing7'        # ID "demo", password "drawing7"
PAUSED_FOLDER = 'paused.user_1234'   # ID "paused.user", password "1234": suspended

SVG_TYPE = 'image/svg+xml'
PNG_TYPE = 'image/png'
PDF_TYPE = 'application/pdf'
TEXT_TYPE = 'text/plain; charset=utf-8'

_FONT = "'Noto Sans CJK KR', 'Noto Sans KR', 'NanumGothic', 'Malgun Gothic', sans-serif"

# ------------------------------------------------------------------ SVG plans


def _svg(width, height, body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d" font-family="%s">\n'
            '<rect width="%d" height="%d" fill="#ffffff"/>\n%s</svg>\n' %
            (width, height, width, height, escape(_FONT, {'"': '&quot;'}), width, height,
             ''.join(body))).encode('utf-8')


def _text(x, y, size, text, anchor='start', weight='normal', fill='#1a1a1a'):
    return ('<text x="%g" y="%g" font-size="%g" text-anchor="%s" font-weight="%s" '
            'fill="%s">%s</text>\n' % (x, y, size, anchor, weight, fill, escape(text)))


def _title_block(x, y, w, h, title, subtitle, number, scale):
    body = ['<g stroke="#1a1a1a" fill="none">',
            '<rect x="%d" y="%d" width="%d" height="%d" stroke-width="2"/>' % (x, y, w, h),
            '<line x1="%d" y1="%d" x2="%d" y2="%d" stroke-width="1"/>' % (x, y + h * 0.45,
                                                                           x + w, y + h * 0.45),
            '<line x1="%d" y1="%d" x2="%d" y2="%d" stroke-width="1"/>' % (x, y + h * 0.7,
                                                                           x + w, y + h * 0.7),
            '</g>\n']
    body.append(_text(x + w / 2, y + h * 0.24, 30, title, 'middle', 'bold'))
    body.append(_text(x + w / 2, y + h * 0.38, 15, subtitle, 'middle'))
    body.append(_text(x + 12, y + h * 0.62, 15, '도면번호 ' + number))
    body.append(_text(x + w - 12, y + h * 0.62, 15, '축척 ' + scale, 'end'))
    body.append(_text(x + w / 2, y + h * 0.88, 14, 'Vornex7 데모 도면', 'middle', fill='#555'))
    return body


def room_areas(columns, rows, rooms, mm_per_unit=20):
    """(name, square metres) of each room of a plan on a column/row grid."""
    scale = (mm_per_unit / 1000.0)**2
    return [(name, (columns[c1] - columns[c0]) * (rows[r1] - rows[r0]) * scale)
            for c0, r0, c1, r1, name in rooms]


def floor_plan_svg(title, subtitle, number, columns, rows, rooms, mm_per_unit=20):
    """A floor plan on a column/row grid: rooms are (col0, row0, col1, row1,
    name) in grid indices; areas are worked out from the grid."""
    width, height = 1189, 841
    body = ['<rect x="20" y="20" width="%d" height="%d" fill="none" stroke="#1a1a1a" '
            'stroke-width="3"/>\n' % (width - 40, height - 40)]
    x0, x1, y0, y1 = columns[0], columns[-1], rows[0], rows[-1]
    # grid axes with their bubbles
    body.append('<g stroke="#8a8a8a" stroke-width="1" stroke-dasharray="14 4 3 4">')
    for i, cx in enumerate(columns):
        body.append('<line x1="%d" y1="%d" x2="%d" y2="%d"/>' % (cx, y0 - 60, cx, y1 + 30))
    for j, ry in enumerate(rows):
        body.append('<line x1="%d" y1="%d" x2="%d" y2="%d"/>' % (x0 - 60, ry, x1 + 30, ry))
    body.append('</g>\n')
    for i, cx in enumerate(columns):
        body.append('<circle cx="%d" cy="%d" r="13" fill="#fff" stroke="#555"/>' % (cx, y0 - 73))
        body.append(_text(cx, y0 - 68, 13, 'X%d' % (i + 1), 'middle', fill='#555'))
    for j, ry in enumerate(rows):
        body.append('<circle cx="%d" cy="%d" r="13" fill="#fff" stroke="#555"/>' % (x0 - 73, ry))
        body.append(_text(x0 - 73, ry + 5, 13, 'Y%d' % (j + 1), 'middle', fill='#555'))
    # dimensions along the top
    body.append('<g stroke="#333" stroke-width="1">')
    for a, b in zip(columns, columns[1:]):
        body.append('<line x1="%d" y1="%d" x2="%d" y2="%d"/>' % (a, y0 - 30, b, y0 - 30))
        body.append('<line x1="%d" y1="%d" x2="%d" y2="%d"/>' % (a, y0 - 36, a, y0 - 24))
    body.append('<line x1="%d" y1="%d" x2="%d" y2="%d"/>' % (x1, y0 - 36, x1, y0 - 24))
    body.append('</g>\n')
    for a, b in zip(columns, columns[1:]):
        body.append(_text((a + b) / 2, y0 - 36, 12, '{:,}'.format((b - a) * mm_per_unit),
                          'middle', fill='#333'))
    # rooms, walls and labels
    for c0, r0, c1, r1, name in rooms:
        x, y = columns[c0], rows[r0]
        w, h = columns[c1] - x, rows[r1] - y
        area = w * h * (mm_per_unit / 1000.0)**2
        body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#f4f1ea" stroke="#1a1a1a" '
                    'stroke-width="6"/>\n' % (x, y, w, h))
        body.append(_text(x + w / 2, y + h / 2, 20, name, 'middle', 'bold'))
        body.append(_text(x + w / 2, y + h / 2 + 22, 13, '%.1f ㎡' % area, 'middle', fill='#444'))
        # a door swing in the room's lower left corner
        d = min(60, w / 3, h / 3)
        body.append('<path d="M %g %g l %g 0 a %g %g 0 0 0 %g %g" fill="none" stroke="#555" '
                    'stroke-width="1.5"/>\n' % (x + 8, y + h - 8, d, d, d, -d, -d))
    body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#1a1a1a" '
                'stroke-width="12"/>\n' % (x0, y0, x1 - x0, y1 - y0))
    # windows in the outer walls
    for a, b in zip(columns, columns[1:]):
        m = (a + b) / 2
        for wy in (y0, y1):
            body.append('<rect x="%g" y="%d" width="80" height="12" fill="#fff" stroke="#1a1a1a" '
                        'stroke-width="1.5"/>\n' % (m - 40, wy - 6))
    body += _title_block(width - 300, height - 230, 270, 200, title, subtitle, number, '1:100')
    # north arrow
    body.append('<g transform="translate(1040 120)"><circle r="34" fill="none" stroke="#1a1a1a"/>'
                '<path d="M 0 -30 L 12 20 L 0 10 L -12 20 Z" fill="#1a1a1a"/></g>\n')
    body.append(_text(1040, 76, 16, 'N', 'middle', 'bold'))
    return _svg(width, height, body)


def wall_detail_svg():
    """A wall section detail: layers, hatching and leader labels."""
    width, height = 840, 594
    body = ['<defs><pattern id="concrete" width="14" height="14" patternUnits="userSpaceOnUse">'
            '<path d="M 0 14 L 14 0" stroke="#777" stroke-width="1"/>'
            '<circle cx="4" cy="4" r="1.2" fill="#777"/></pattern></defs>\n',
            '<rect x="15" y="15" width="%d" height="%d" fill="none" stroke="#1a1a1a" '
            'stroke-width="2"/>\n' % (width - 30, height - 30)]
    layers = [  # x, width, fill, label
        (150, 20, '#d9d4c7', '외부 마감 (석재 30)'),
        (170, 120, 'url(#concrete)', '철근 콘크리트 200'),
        (290, 70, '#f7e08a', '단열재 100 (압출법 보온판)'),
        (360, 14, '#e6e6e6', '석고보드 9.5 2겹'),
    ]
    for x, w, fill, _ in layers:
        body.append('<rect x="%d" y="70" width="%d" height="420" fill="%s" stroke="#1a1a1a" '
                    'stroke-width="2"/>\n' % (x, w, fill))
    zig = 'M 295 75 ' + ' '.join('L %d %d' % (355 if i % 2 == 0 else 295, 75 + 12 * (i + 1))
                                  for i in range(34))
    body.append('<path d="%s" fill="none" stroke="#a07a00" stroke-width="1.2"/>\n' % zig)
    for i, (x, w, _, label) in enumerate(layers):
        ly = 120 + 70 * i
        body.append('<path d="M %d %d L %d %d L 560 %d" fill="none" stroke="#333"/>\n' %
                    (x + w / 2, ly - 30, 420, ly, ly))
        body.append('<circle cx="%d" cy="%d" r="3" fill="#333"/>' % (x + w / 2, ly - 30))
        body.append(_text(566, ly + 5, 16, label))
    body.append(_text(40, 540, 13, '단위: mm   (실내 ← → 실외)', fill='#444'))
    body += _title_block(width - 290, height - 170, 260, 145, '벽체 상세도', 'WALL SECTION DETAIL',
                         'D-01', '1:10')
    return _svg(width, height, body)


def old_plan_svg():
    """The suspended account's one drawing: a plain outline plan."""
    body = ['<rect x="60" y="60" width="480" height="280" fill="#f4f1ea" stroke="#1a1a1a" '
            'stroke-width="8"/>\n', '<line x1="300" y1="60" x2="300" y2="340" stroke="#1a1a1a" '
            'stroke-width="4"/>\n']
    body.append(_text(180, 205, 20, '창고', 'middle', 'bold'))
    body.append(_text(420, 205, 20, '사무실', 'middle', 'bold'))
    body.append(_text(300, 385, 18, '구 배치도 (OLD PLAN)', 'middle', 'bold'))
    return _svg(600, 420, body)


# ------------------------------------------------------------------ PNG scan

_GLYPHS = {
    'A': (' ### ', '#   #', '#   #', '#####', '#   #', '#   #', '#   #'),
    'B': ('#### ', '#   #', '#   #', '#### ', '#   #', '#   #', '#### '),
    'C': (' ### ', '#   #', '#    ', '#    ', '#    ', '#   #', ' ### '),
    'D': ('#### ', '#   #', '#   #', '#   #', '#   #', '#   #', '#### '),
    'E': ('#####', '#    ', '#    ', '#### ', '#    ', '#    ', '#####'),
    'F': ('#####', '#    ', '#    ', '#### ', '#    ', '#    ', '#    '),
    'G': (' ### ', '#   #', '#    ', '# ###', '#   #', '#   #', ' ####'),
    'H': ('#   #', '#   #', '#   #', '#####', '#   #', '#   #', '#   #'),
    'I': (' ### ', '  #  ', '  #  ', '  #  ', '  #  ', '  #  ', ' ### '),
    'J': ('  ###', '   # ', '   # ', '   # ', '   # ', '#  # ', ' ##  '),
    'K': ('#   #', '#  # ', '# #  ', '##   ', '# #  ', '#  # ', '#   #'),
    'L': ('#    ', '#    ', '#    ', '#    ', '#    ', '#    ', '#####'),
    'M': ('#   #', '## ##', '# # #', '# # #', '#   #', '#   #', '#   #'),
    'N': ('#   #', '#   #', '##  #', '# # #', '#  ##', '#   #', '#   #'),
    'O': (' ### ', '#   #', '#   #', '#   #', '#   #', '#   #', ' ### '),
    'P': ('#### ', '#   #', '#   #', '#### ', '#    ', '#    ', '#    '),
    'Q': (' ### ', '#   #', '#   #', '#   #', '# # #', '#  # ', ' ## #'),
    'R': ('#### ', '#   #', '#   #', '#### ', '# #  ', '#  # ', '#   #'),
    'S': (' ####', '#    ', '#    ', ' ### ', '    #', '    #', '#### '),
    'T': ('#####', '  #  ', '  #  ', '  #  ', '  #  ', '  #  ', '  #  '),
    'U': ('#   #', '#   #', '#   #', '#   #', '#   #', '#   #', ' ### '),
    'V': ('#   #', '#   #', '#   #', '#   #', '#   #', ' # # ', '  #  '),
    'W': ('#   #', '#   #', '#   #', '# # #', '# # #', '# # #', ' # # '),
    'X': ('#   #', '#   #', ' # # ', '  #  ', ' # # ', '#   #', '#   #'),
    'Y': ('#   #', '#   #', ' # # ', '  #  ', '  #  ', '  #  ', '  #  '),
    'Z': ('#####', '    #', '   # ', '  #  ', ' #   ', '#    ', '#####'),
    '0': (' ### ', '#   #', '#  ##', '# # #', '##  #', '#   #', ' ### '),
    '1': ('  #  ', ' ##  ', '  #  ', '  #  ', '  #  ', '  #  ', ' ### '),
    '2': (' ### ', '#   #', '    #', '   # ', '  #  ', ' #   ', '#####'),
    '3': ('#####', '   # ', '  #  ', '   # ', '    #', '#   #', ' ### '),
    '4': ('   # ', '  ## ', ' # # ', '#  # ', '#####', '   # ', '   # '),
    '5': ('#####', '#    ', '#### ', '    #', '    #', '#   #', ' ### '),
    '6': ('  ## ', ' #   ', '#    ', '#### ', '#   #', '#   #', ' ### '),
    '7': ('#####', '    #', '   # ', '  #  ', ' #   ', ' #   ', ' #   '),
    '8': (' ### ', '#   #', '#   #', ' ### ', '#   #', '#   #', ' ### '),
    '9': (' ### ', '#   #', '#   #', ' ####', '    #', '   # ', ' ##  '),
    ':': ('     ', '  #  ', '  #  ', '     ', '  #  ', '  #  ', '     '),
    '.': ('     ', '     ', '     ', '     ', '     ', ' ##  ', ' ##  '),
    '-': ('     ', '     ', '     ', '#####', '     ', '     ', '     '),
    '/': ('    #', '    #', '   # ', '  #  ', ' #   ', '#    ', '#    '),
    ' ': ('     ',) * 7,
}


class _Canvas(object):
    """An 8-bit grey page with the grain of scanned paper."""

    INK = 38

    def __init__(self, width, height, seed):
        self.w, self.h = width, height
        self.rng = random.Random(seed)
        paper = bytes(237 + (b % 15) for b in range(256))
        self.px = bytearray(self.rng.randbytes(width * height).translate(paper))

    def dot(self, x, y, size):
        half = size // 2
        for yy in range(max(0, y - half), min(self.h, y - half + size)):
            a, b = max(0, x - half), min(self.w, x - half + size)
            if a < b:
                self.px[yy * self.w + a:yy * self.w + b] = bytes([self.INK]) * (b - a)

    def line(self, x0, y0, x1, y1, size=3, dash=None):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err, step = dx + dy, 0
        while True:
            if dash is None or step % (dash[0] + dash[1]) < dash[0]:
                self.dot(x0, y0, size)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy
            step += 1

    def rect(self, x0, y0, x1, y1, size=3):
        for a, b, c, d in ((x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)):
            self.line(a, b, c, d, size)

    def hatch(self, x0, y0, x1, y1, spacing=14):
        for y in range(y0, y1):
            row = y * self.w
            for x in range(x0, x1):
                if (x + y) % spacing < 2:
                    self.px[row + x] = self.INK

    def circle(self, cx, cy, r, size=2):
        x, y, err = r, 0, 1 - r
        while x >= y:
            for px, py in ((x, y), (y, x), (-y, x), (-x, y), (-x, -y), (-y, -x), (y, -x),
                           (x, -y)):
                self.dot(cx + px, cy + py, size)
            y += 1
            if err < 0:
                err += 2 * y + 1
            else:
                x -= 1
                err += 2 * (y - x) + 1

    def text(self, x, y, scale, text):
        for ch in text:
            glyph = _GLYPHS.get(ch.upper(), _GLYPHS[' '])
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == '#':
                        for yy in range(y + gy * scale, y + (gy + 1) * scale):
                            a = yy * self.w + x + gx * scale
                            self.px[a:a + scale] = bytes([self.INK]) * scale
            x += 6 * scale

    def png(self):
        raw = b''.join(b'\x00' + bytes(self.px[y * self.w:(y + 1) * self.w])
                       for y in range(self.h))

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data +
                    struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))

        return (b'\x89PNG\r\n\x1a\n' +
                chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 0, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b''))


def site_plan_png():
    """A scanned site plan: boundary, buildings, parking, roads, trees."""
    c = _Canvas(1800, 1273, seed=7)
    c.rect(40, 40, 1759, 1232, 4)
    c.rect(54, 54, 1745, 1218, 2)
    boundary = [(200, 180), (1150, 140), (1250, 700), (900, 980), (260, 900), (200, 180)]
    for (a, b), (d, e) in zip(boundary, boundary[1:]):
        c.line(a, b, d, e, 5, dash=(34, 12))
    c.rect(380, 300, 760, 560, 6)
    c.hatch(383, 303, 757, 557)
    c.text(545, 405, 8, 'A')
    c.rect(820, 360, 1060, 620, 6)
    c.hatch(823, 363, 1057, 617, spacing=20)
    c.text(915, 465, 8, 'B')
    c.rect(320, 640, 760, 840, 3)
    for x in range(360, 760, 40):
        c.line(x, 640, x, 720, 2)
        c.line(x, 760, x, 840, 2)
    c.text(500, 730, 3, 'PARKING')
    for y in (1040, 1120):
        c.line(80, y, 1250, y, 4)
    for x in (1320, 1400):
        c.line(x, 80, x, 980, 4)
    c.line(80, 1080, 1250, 1080, 2, dash=(30, 20))
    c.text(560, 1092, 3, 'ROAD 8M')
    for _ in range(40):
        t = c.rng.random()
        i = c.rng.randrange(len(boundary) - 1)
        (a, b), (d, e) = boundary[i], boundary[i + 1]
        x, y = int(a + (d - a) * t), int(b + (e - b) * t)
        cx, cy = (x * 5 + 700 * 1) // 6, (y * 5 + 560 * 1) // 6
        c.circle(cx, cy, 16, 2)
        c.dot(cx, cy, 4)
    c.circle(1560, 240, 70, 3)
    for a, b, d, e in ((1560, 160, 1530, 300), (1560, 160, 1590, 300), (1530, 300, 1560, 270),
                       (1590, 300, 1560, 270)):
        c.line(a, b, d, e, 3)
    c.text(1545, 110, 6, 'N')
    c.rect(1300, 1030, 1745, 1218, 3)
    c.line(1300, 1120, 1745, 1120, 2)
    c.text(1330, 1050, 6, 'SITE PLAN A')
    c.text(1330, 1133, 3, 'SCALE 1:500')
    c.text(1330, 1161, 3, 'DWG NO. C-101')
    c.text(1330, 1189, 3, 'VORNEX7 DEMO')
    return c.png()


# ------------------------------------------------------------------ PDF files


def _pdf_korean(text):
    return '<%s>' % text.encode('utf-16-be').hex().upper()


def _pdf_latin(text):
    return '(%s)' % text.replace('\\', '\\\\').replace('(', '\\(').replace(')', '\\)')


def pdf_document(title, pages, width=842, height=595):
    """A PDF file: pages are lists of drawing operators (text). Font /F1 is
    Helvetica, /F2 Helvetica-Bold, /K1 a Korean font named by the standard
    Korean character collection (the reader supplies the face)."""
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    pages_id = add(None)
    f1 = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>')
    f2 = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold '
             '/Encoding /WinAnsiEncoding >>')
    desc = add('<< /Type /FontDescriptor /FontName /HYGoThic-Medium /Flags 4 '
               '/FontBBox [-6 -145 1003 880] /ItalicAngle 0 /Ascent 880 /Descent -120 '
               '/CapHeight 880 /StemV 93 >>')
    cid = add('<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HYGoThic-Medium '
              '/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 1 >> '
              '/FontDescriptor %d 0 R /DW 1000 /W [1 95 500] >>' % desc)
    k1 = add('<< /Type /Font /Subtype /Type0 /BaseFont /HYGoThic-Medium /Encoding /UniKS-UCS2-H '
             '/DescendantFonts [%d 0 R] >>' % cid)
    kids = []
    for ops in pages:
        stream = '\n'.join(ops).encode('latin-1')
        content = add(b'<< /Length %d >>\nstream\n' % len(stream) + stream + b'\nendstream')
        kids.append(add('<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] '
                        '/Resources << /Font << /F1 %d 0 R /F2 %d 0 R /K1 %d 0 R >> >> '
                        '/Contents %d 0 R >>' % (pages_id, width, height, f1, f2, k1, content)))
    objects[catalog - 1] = '<< /Type /Catalog /Pages %d 0 R >>' % pages_id
    objects[pages_id - 1] = '<< /Type /Pages /Kids [%s] /Count %d >>' % (
        ' '.join('%d 0 R' % k for k in kids), len(kids))
    info = add('<< /Title %s /Producer (Vornex7 local cloud) /CreationDate (D:20240501090000Z) >>'
               % _pdf_korean_title(title))

    out = bytearray(b'%PDF-1.4\n%\xe2\xe3\xcf\xd3\n')
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % i
        out += body if isinstance(body, bytes) else body.encode('latin-1')
        out += b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for off in offsets:
        out += b'%010d 00000 n \n' % off
    out += (b'trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n' %
            (len(objects) + 1, catalog, info, xref))
    return bytes(out)


def _pdf_korean_title(text):
    # A text string in UTF-16 with its byte-order mark, so any language shows.
    return '<FEFF%s>' % text.encode('utf-16-be').hex().upper()


def _pdf_text(x, y, font, size, text):
    shown = _pdf_korean(text) if font == 'K1' else _pdf_latin(text)
    return 'BT /%s %g Tf %g %g Td %s Tj ET' % (font, size, x, y, shown)


def _pdf_frame(title_ops):
    return ['0.1 0.1 0.1 RG 2 w 20 20 802 555 re S', '1 w 560 30 252 90 re S',
            '560 75 m 812 75 l S'] + title_ops


def _pdf_plan_page(columns, rows, rooms):
    """Rooms drawn as in the SVG plan, in PDF units (y upwards)."""
    ops = ['0.96 0.95 0.92 rg 0.1 0.1 0.1 RG 4 w']
    for c0, r0, c1, r1, name in rooms:
        x, y = columns[c0] * 0.6, 560 - rows[r1] * 0.6
        w, h = (columns[c1] - columns[c0]) * 0.6, (rows[r1] - rows[r0]) * 0.6
        ops.append('%g %g %g %g re B' % (x, y, w, h))
        ops.append('0.1 0.1 0.1 rg')
        ops.append(_pdf_text(x + w / 2 - 6 * len(name), y + h / 2, 'K1', 12, name))
        ops.append('0.96 0.95 0.92 rg')
    return ops


_FLOOR1 = dict(columns=(100, 480, 700, 860), rows=(140, 330, 440, 640),
               rooms=[(0, 0, 1, 2, '거실'), (1, 0, 2, 1, '주방/식당'), (2, 0, 3, 1, '침실 1'),
                      (1, 1, 3, 2, '복도'), (0, 2, 1, 3, '침실 2'), (1, 2, 2, 3, '욕실'),
                      (2, 2, 3, 3, '다용도실')])
_FLOOR2 = dict(columns=(100, 380, 560, 860), rows=(140, 380, 500, 640),
               rooms=[(0, 0, 1, 1, '가족실'), (1, 0, 3, 1, '침실 3'), (0, 1, 1, 3, '서재'),
                      (1, 1, 2, 3, '계단실'), (2, 1, 3, 2, '욕실 2'), (2, 2, 3, 3, '드레스룸')])


def floor1_pdf():
    page1 = _pdf_frame([
        _pdf_text(575, 95, 'K1', 20, '1층 평면도'),
        _pdf_text(575, 50, 'F1', 11, 'FIRST FLOOR PLAN   A-101   1:100'),
    ]) + _pdf_plan_page(**_FLOOR1)
    schedule = room_areas(**_FLOOR1)
    page2 = _pdf_frame([_pdf_text(575, 95, 'K1', 20, '실 면적표'),
                        _pdf_text(575, 50, 'F1', 11, 'ROOM SCHEDULE   A-101')])
    page2 += ['0.1 0.1 0.1 RG 1 w']
    for i, (name, area) in enumerate(schedule):
        y = 500 - i * 34
        page2.append('60 %d 360 34 re S' % (y - 10))
        page2.append(_pdf_text(75, y, 'K1', 14, name))
        page2.append(_pdf_text(320, y, 'F1', 14, '%.1f m2' % area))
    return pdf_document('1층 평면도', [page1, page2])


def room_schedule_pdf():
    rows = [('Room', 'Floor', 'Area (m2)'), ('Living room', '1F', '48.6'),
            ('Kitchen / dining', '1F', '17.6'), ('Bedroom 1', '1F', '12.2'),
            ('Family room', '2F', '26.9'), ('Study', '2F', '28.0'), ('Dress room', '2F', '16.8')]
    ops = _pdf_frame([_pdf_text(575, 95, 'F2', 18, 'Room schedule'),
                      _pdf_text(575, 50, 'F1', 11, 'Vornex7 demo   S-001')])
    ops.append('0.1 0.1 0.1 RG 1 w')
    for i, (a, b, d) in enumerate(rows):
        y = 500 - i * 34
        font = 'F2' if i == 0 else 'F1'
        ops.append('60 %d 480 34 re S' % (y - 10))
        ops += [_pdf_text(75, y, font, 14, a), _pdf_text(300, y, font, 14, b),
                _pdf_text(400, y, font, 14, d)]
    return pdf_document('Room schedule', [ops])


def wall_detail_pdf():
    ops = _pdf_frame([_pdf_text(575, 95, 'K1', 20, '벽체 상세도'),
                      _pdf_text(575, 50, 'F1', 11, 'WALL SECTION DETAIL   D-01   1:10')])
    layers = [(150, 20, '0.85 0.83 0.78'), (170, 120, '0.8 0.8 0.8'), (290, 70, '0.97 0.88 0.54'),
              (360, 14, '0.9 0.9 0.9')]
    for x, w, grey in layers:
        ops.append('%s rg 0.1 0.1 0.1 RG 1.5 w %d 90 %d 420 re B' % (grey, x, w))
    ops.append('0.1 0.1 0.1 rg')
    for i, label in enumerate(['외부 마감 (석재 30)', '철근 콘크리트 200', '단열재 100',
                               '석고보드 9.5 2겹']):
        ops.append(_pdf_text(420, 470 - i * 60, 'K1', 13, label))
    return pdf_document('벽체 상세도', [ops])


# ------------------------------------------------------------------ memos

MEMOS = {
    '현장 메모.MMO': ('2024-05-14 현장 점검 메모\n'
                    '- 1층 거실 창호 크기 재확인 필요 (1800 × 1500)\n'
                    '- 주방 배관 위치: 도면 A-101 기준 300 mm 이동\n'
                    '- 다음 점검: 금요일 오전 10시\n'),
    'site notes.MMO': ('Site visit notes\n'
                       '1. North boundary fence: replace damaged panels (4 pcs).\n'
                       '2. Drainage at gate B is blocked; clean it before the rain.\n'
                       '3. Confirm the parking layout with the owner.\n'),
    '기호 표기.MMO': ('표기 확인용 메모: 아래 기호가 글자 그대로 보여야 합니다.\n'
                   '<b>굵게 아님</b> & "따옴표" & \'작은따옴표\'\n'
                   '<script>alert("이 줄은 실행되지 않습니다")</script>\n'
                   'a < b > c & d\n'),
}

# ------------------------------------------------------------------ the seed


def demo_objects():
    """Every seeded object as (key, bytes, content type), in a fixed order."""
    d, p = DEMO_FOLDER + '/', PAUSED_FOLDER + '/'
    objs = [
        (d + '1층 평면도.KX5', floor_plan_svg('1층 평면도', 'FIRST FLOOR PLAN', 'A-101', **_FLOOR1),
         SVG_TYPE),
        (d + '2층 평면도.KX5', floor_plan_svg('2층 평면도', 'SECOND FLOOR PLAN', 'A-102', **_FLOOR2),
         SVG_TYPE),
        (d + 'site plan A.KX5', site_plan_png(), PNG_TYPE),
        (d + 'detail.kx5', wall_detail_svg(), SVG_TYPE),
        (d + '1층 평면도.PDF', floor1_pdf(), PDF_TYPE),
        (d + 'room schedule.PDF', room_schedule_pdf(), PDF_TYPE),
        (d + 'detail.pdf', wall_detail_pdf(), PDF_TYPE),
    ]
    objs += [(d + name, text.encode('utf-8'), TEXT_TYPE) for name, text in MEMOS.items()]
    objs.append((p + 'old plan.KX5', old_plan_svg(), SVG_TYPE))
    return objs


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    for key, data, _ in demo_objects():
        path = os.path.join(out, key)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
