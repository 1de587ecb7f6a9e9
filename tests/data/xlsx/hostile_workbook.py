# Hostile or broken workbooks. Arguments: output path, kind.
import sys, zipfile
out, kind = sys.argv[1], sys.argv[2]
ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
rns = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
wbxml = ('<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rns))
rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % rns)
strings_rels = rels.replace('</Relationships>',
    '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % rns)
def sheet(rows):
    return '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (ns, rows)
def write(parts):
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for n, d in parts.items():
            z.writestr(n, d)
if kind == 'text':
    open(out, 'w').write('Фамилия;Имя\nИванов;Иван\n')
elif kind == 'emptyzip':
    write({'readme.txt': 'nothing here'})
elif kind == 'nosheet':
    write({'xl/workbook.xml': '<workbook xmlns="%s"><sheets/></workbook>' % ns})
elif kind == 'sheetpartmissing':
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels})
elif kind in ('oversized', 'oversizedstrings'):
    # A part read whole (the workbook) or the shared strings, 2000 texts of
    # a hundred characters, past a cap of 100,000 bytes.
    texts = ['%05d%s' % (i, 'x' * 95) for i in range(2000)]
    if kind == 'oversized':
        book = wbxml.replace('</workbook>', '<definedNames>%s</definedNames></workbook>'
                             % ''.join('<definedName name="n%d">%s</definedName>' % (i, t) for i, t in enumerate(texts)))
        write({'xl/workbook.xml': book, 'xl/_rels/workbook.xml.rels': rels,
               'xl/worksheets/sheet1.xml': sheet('<row r="1"><c r="A1"><v>1</v></c></row>')})
    else:
        write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': strings_rels,
               'xl/worksheets/sheet1.xml': sheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>'),
               'xl/sharedStrings.xml': '<sst xmlns="%s">%s</sst>' % (ns, ''.join('<si><t>%s</t></si>' % t for t in texts))})
elif kind == 'records':
    # 3000 rows of records as the full export writes them, about a
    # megabyte of sheet that packs about ten times.
    import random
    rnd = random.Random(7)
    def cell(ref, text):
        return '<c r="%s" s="1" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
    rows = ''.join('<row r="%d">%s</row>' % (i, ''.join(
        cell('%s%d' % (c, i), v) for c, v in zip('ABCDEFGH', (
            'Фамилия%d' % rnd.randrange(100000), 'Имя%d' % rnd.randrange(50), '%02d.%02d.20%02d'
            % (rnd.randrange(1, 29), rnd.randrange(1, 13), rnd.randrange(100)), '0%d' % (100000 + i),
            '2021', str(rnd.randrange(9, 12)), 'Предмет %d' % rnd.randrange(20), str(rnd.randrange(2, 6))))))
        for i in range(1, 3001))
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels, 'xl/worksheets/sheet1.xml': sheet(rows)})
elif kind == 'hugeshared':
    # One shared string of 250 million characters, packed to a quarter of a
    # megabyte; written in pieces, so that making it takes little memory.
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('xl/workbook.xml', wbxml)
        z.writestr('xl/_rels/workbook.xml.rels', strings_rels)
        z.writestr('xl/worksheets/sheet1.xml', sheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>'))
        with z.open('xl/sharedStrings.xml', 'w') as f:
            f.write(('<sst xmlns="%s"><si><t>' % ns).encode())
            piece = b'x' * 1000000
            for _ in range(250):
                f.write(piece)
            f.write(b'</t></si></sst>')
elif kind == 'manycells':
    rows = ''.join('<row r="%d">%s</row>' % (i, ''.join('<c r="%s%d"><v>1</v></c>' % (c, i) for c in 'ABCDEFGHIJ')) for i in range(1, 101))
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels, 'xl/worksheets/sheet1.xml': sheet(rows)})
elif kind == 'entities':
    doc = ('<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;">]>'
           '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>' % ns)
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels, 'xl/worksheets/sheet1.xml': doc})
elif kind == 'truncated':
    rows = ''.join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (i, i, i) for i in range(1, 3000))
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels, 'xl/worksheets/sheet1.xml': sheet(rows)})
    data = open(out, 'rb').read()
    open(out, 'wb').write(data[:len(data) // 2])
elif kind == 'badxml':
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels, 'xl/worksheets/sheet1.xml': '<worksheet><sheetData><row><c r="A1"'})
elif kind == 'latebadxml':
    # Two hundred sound rows, then the sheet breaks off inside a cell.
    rows = ''.join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (i, i, i) for i in range(1, 201))
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels,
           'xl/worksheets/sheet1.xml': '<worksheet><sheetData>' + rows + '<row r="201"><c r="A201"'})
elif kind == 'minimal':
    # No styles, no shared strings, no package relationships, cells without references.
    rows = '<row><c t="inlineStr"><is><t>a</t></is></c><c><v>7</v></c></row><row r="3"><c r="C3"><v>1.25</v></c></row>'
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels, 'xl/worksheets/sheet1.xml': sheet(rows)})
elif kind == 'corrupt':
    # Stored without compression, then one byte of the sheet flipped: the
    # archive opens, the part's checksum does not match.
    rows = ''.join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (i, i, i) for i in range(1, 300))
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_STORED) as z:
        z.writestr('xl/workbook.xml', wbxml)
        z.writestr('xl/_rels/workbook.xml.rels', rels)
        z.writestr('xl/worksheets/sheet1.xml', sheet(rows))
    data = bytearray(open(out, 'rb').read())
    at = data.find(b'<row r="150">') + 5
    data[at] = ord('R')
    open(out, 'wb').write(bytes(data))
elif kind in ('deepinline', 'deepvalue', 'deepshared'):
    # 80,000 elements nested inside a cell's text.
    deep = '<a>' * 80000
    cell = {'deepinline': '<c r="A1" t="inlineStr"><is><t>%s</t></is></c>' % deep,
            'deepvalue': '<c r="A1"><v>%s</v></c>' % deep,
            'deepshared': '<c r="A1" t="s"><v>0</v></c>'}[kind]
    # The shared strings are read first: only the shared kind has them.
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': strings_rels,
           'xl/worksheets/sheet1.xml': sheet('<row r="1">%s</row>' % cell),
           'xl/sharedStrings.xml': '<sst xmlns="%s"><si><t>%s</t></si></sst>'
                                   % (ns, deep if kind == 'deepshared' else 'a')})
elif kind in ('longshared', 'longinline', 'longvalue'):
    # One cell's text longer than a spreadsheet cell may hold.
    text = 'x' * 40000
    cell = {'longinline': '<c r="A1" t="inlineStr"><is><t>%s</t></is></c>' % text,
            'longvalue': '<c r="A1" t="str"><v>%s</v></c>' % text,
            'longshared': '<c r="A1" t="s"><v>0</v></c>'}[kind]
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': strings_rels,
           'xl/worksheets/sheet1.xml': sheet('<row r="1">%s</row>' % cell),
           'xl/sharedStrings.xml': '<sst xmlns="%s"><si><t>%s</t></si></sst>'
                                   % (ns, text if kind == 'longshared' else 'a')})
elif kind == 'zipbomb':
    # A sheet of 50 MB of blanks packed into a few kilobytes.
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels,
           'xl/worksheets/sheet1.xml': sheet(' ' * (50 * 1000 * 1000))})
elif kind == 'hugeindex':
    # Shared-string indexes far past the table: those cells do not exist.
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': strings_rels,
           'xl/worksheets/sheet1.xml': sheet('<row r="1"><c r="A1" t="s"><v>99999999999999999999</v></c>'
                                             '<c r="B1" t="s"><v>2147483647</v></c><c r="C1" t="s"><v>0</v></c></row>'),
           'xl/sharedStrings.xml': '<sst xmlns="%s"><si><t>a</t></si></sst>' % ns})
elif kind == 'countedstrings':
    # 100,000 shared strings of 22 characters, some of them shown in row 1.
    strings = ''.join('<si><t>s%06d%s</t></si>' % (i, 'ж' * 15) for i in range(100000))
    shown = [0, 12345, 33333, 77777, 99999]
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': strings_rels,
           'xl/worksheets/sheet1.xml': sheet('<row r="1">%s</row>' % ''.join(
               '<c r="%s1" t="s"><v>%d</v></c>' % (chr(65 + k), i) for k, i in enumerate(shown))),
           'xl/sharedStrings.xml': '<sst xmlns="%s">%s</sst>' % (ns, strings)})
elif kind == 'outside':
    # The sheet's relationship points out of the package.
    write({'xl/workbook.xml': wbxml,
           'xl/_rels/workbook.xml.rels': rels.replace('worksheets/sheet1.xml', '../../../../etc/passwd'),
           'xl/worksheets/sheet1.xml': sheet('<row r="1"><c r="A1"><v>1</v></c></row>')})
elif kind in ('blankpart', 'numfmts'):
    # A record sheet whose other parts cost far more to read than the file
    # weighs. blankpart: the part named by the third argument (styles,
    # workbook, rels for the package relationships, bookrels for the
    # workbook's) padded with 250 MiB of blanks, about a thousand times
    # packed. numfmts: styles defining as many number formats as the third
    # argument asks for. Written in pieces, so that making them takes little
    # memory.
    part = sys.argv[3] if kind == 'blankpart' else 'styles'
    styles_rels = rels.replace('</Relationships>',
        '<Relationship Id="rId3" Type="%s/styles" Target="styles.xml"/></Relationships>' % rns)
    package_rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                    '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
                    '</Relationships>' % rns)
    header = ['Фамилия', 'Имя', 'Отчество', 'Дата рождения', 'Номер бланка', 'Год окончания',
              'Дата выдачи', 'Класс', 'Буква класса', 'Дата приказа', 'Номер приказа',
              'Рег. номер', 'Доп. сведения']
    def inline_row(r, texts):
        return '<row r="%d">%s</row>' % (r, ''.join(
            '<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % (chr(64 + c), r, t)
            for c, t in enumerate(texts, 1) if t))
    rows = inline_row(1, header) + ''.join(inline_row(r, [
        'Фамилия%d' % r, 'Иван', '', '01.01.2005', 'Н-%d' % r, '2021', '01.07.2021', '9', 'А',
        '25.06.2021']) for r in range(2, 7))
    parts = {'_rels/.rels': package_rels, 'xl/workbook.xml': wbxml,
             'xl/_rels/workbook.xml.rels': styles_rels, 'xl/worksheets/sheet1.xml': sheet(rows),
             'xl/styles.xml': '<styleSheet xmlns="%s"><cellXfs count="1"><xf numFmtId="0"/>'
                              '</cellXfs></styleSheet>' % ns}
    name = {'styles': 'xl/styles.xml', 'workbook': 'xl/workbook.xml', 'rels': '_rels/.rels',
            'bookrels': 'xl/_rels/workbook.xml.rels'}[part]
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for n, d in parts.items():
            if n != name:
                z.writestr(n, d)
        with z.open(name, 'w') as f:
            text = parts[name]
            cut = text.rindex('</')
            f.write(text[:cut].encode())
            if kind == 'blankpart':
                blanks = b' ' * (1 << 20)
                for _ in range(250):
                    f.write(blanks)
            else:
                f.write(b'<numFmts>')
                count = int(sys.argv[3])
                for start in range(0, count, 10000):
                    f.write(b''.join(b'<numFmt numFmtId="%d" formatCode="0"/>' % (164 + i)
                                     for i in range(start, min(start + 10000, count))))
                f.write(b'</numFmts>')
            f.write(text[cut:].encode())
elif kind == 'rawsheet':
    # The sheet part as given (third argument), written in the encoding its
    # declaration names (fourth argument, UTF-8 when left out).
    encoding = sys.argv[4] if len(sys.argv) > 4 else 'utf-8'
    write({'xl/workbook.xml': wbxml, 'xl/_rels/workbook.xml.rels': rels,
           'xl/worksheets/sheet1.xml': sys.argv[3].encode(encoding)})
elif kind in ('fatrow', 'manystrings', 'ratiosheet'):
    # Record sheets (the current layout's header in row 1) that cost far
    # more to read than their files weigh; written in pieces, so that making
    # them takes little memory.
    header = ['Фамилия', 'Имя', 'Отчество', 'Дата рождения', 'Номер бланка', 'Год окончания',
              'Дата выдачи', 'Класс', 'Буква класса', 'Дата приказа', 'Номер приказа',
              'Рег. номер', 'Доп. сведения', 'Предмет', 'Оценка']
    def letters(c):
        s = ''
        while c:
            c, r = divmod(c - 1, 26)
            s = chr(65 + r) + s
        return s
    def inline_row(r, texts):
        return '<row r="%d">%s</row>' % (r, ''.join(
            '<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % (letters(c), r, t)
            for c, t in enumerate(texts, 1) if t))
    def record(r, name):
        return inline_row(r, [name, 'Иван', '', '01.01.2005', 'Н-%d' % r, '2021', '01.07.2021',
                              '9', 'А', '25.06.2021', '', '', '', 'Алгебра', '5'])
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('xl/workbook.xml', wbxml)
        z.writestr('xl/_rels/workbook.xml.rels', strings_rels if kind == 'manystrings' else rels)
        if kind == 'manystrings':
            # Five million short shared strings, a few hundred kilobytes
            # packed; the record uses the first of them.
            with z.open('xl/sharedStrings.xml', 'w') as f:
                f.write(('<sst xmlns="%s">' % ns).encode())
                piece = b'<si><t>abcdef</t></si>' * 10000
                for _ in range(500):
                    f.write(piece)
                f.write(b'</sst>')
        with z.open('xl/worksheets/sheet1.xml', 'w') as f:
            f.write(('<worksheet xmlns="%s"><sheetData>' % ns).encode())
            f.write(inline_row(1, header).encode())
            if kind == 'fatrow':
                # Row 2: 3,000 cells of the longest text a cell may hold,
                # about 200 MB in memory; row 3 an ordinary record.
                text = 'ж' * 32767
                for c in range(1, 3001):
                    f.write(('<c r="%s2" t="inlineStr"><is><t>%s</t></is></c>'
                             % (letters(c), text)).encode() if c > 1 else
                            ('<row r="2"><c r="A2" t="inlineStr"><is><t>%s</t></is></c>' % text).encode())
                f.write(b'</row>')
                f.write(record(3, 'Обычный').encode())
            elif kind == 'manystrings':
                f.write(b'<row r="2"><c r="A2" t="s"><v>0</v></c><c r="N2" t="inlineStr">'
                        b'<is><t>x</t></is></c></row>')
            else:
                # A hundred records, then what makes the part unpack to
                # about 270 MB at the ratio asked for (third argument): random
                # text in a comment, which packs little, and blanks, which
                # pack a thousand times.
                import base64, random, zlib
                ratio = float(sys.argv[3])
                rows = ''.join(record(r, 'Фамилия%d' % r) for r in range(2, 102)).encode()
                f.write(rows)
                rnd = random.Random(11)
                blanks = b' ' * (1 << 20)
                total = 270 << 20
                def packed(data):
                    return len(zlib.compress(data, 6))
                sample = base64.b64encode(bytes(rnd.getrandbits(8) for _ in range(300000)))
                per_random = packed(sample) / len(sample)
                per_blank = packed(blanks * 8) / (8 << 20)
                # total / (rows + random + blanks) packed = ratio
                target = total / ratio - packed(rows)
                random_bytes = int((target - total * per_blank) / (per_random - per_blank))
                f.write(b'<!--')
                left = random_bytes
                while left > 0:
                    n = min(left, 3 << 20)
                    f.write(base64.b64encode(rnd.randbytes(n * 3 // 4 + 3))[:n])
                    left -= n
                f.write(b'-->')
                left = total - len(rows) - random_bytes
                while left > 0:
                    n = min(left, len(blanks))
                    f.write(blanks[:n])
                    left -= n
            f.write(b'</sheetData></worksheet>')
    if kind == 'ratiosheet':
        info = zipfile.ZipFile(out).getinfo('xl/worksheets/sheet1.xml')
        print('%.3f %d' % (info.file_size / info.compress_size, info.file_size))
