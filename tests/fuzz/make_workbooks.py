# Writes the workbook seeds and reproducers of the fuzz corpora (run with
# /usr/bin/python3 from tests/fuzz). The files are kept in the repository;
# this script says how they were made.
import io, zipfile, openpyxl, datetime

ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
rns = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
ct = ('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="xml" ContentType="application/xml"/></Types>')
wbxml = ('<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rns))
def rels(extra=''):
    return ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>%s</Relationships>' % (rns, extra))
strings_rel = '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % rns

def write(path, sheet_rows, strings=None, sheet_target=None):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', ct)
        z.writestr('xl/workbook.xml', wbxml)
        r = rels(strings_rel if strings is not None else '')
        if sheet_target:
            r = r.replace('worksheets/sheet1.xml', sheet_target)
        z.writestr('xl/_rels/workbook.xml.rels', r)
        z.writestr('xl/worksheets/sheet1.xml',
                   '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (ns, sheet_rows))
        if strings is not None:
            z.writestr('xl/sharedStrings.xml', '<sst xmlns="%s">%s</sst>' % (ns, strings))

def records(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    head = ['Фамилия', 'Имя', 'Отчество', 'Дата рождения', 'Номер', 'Год', 'Дата выдачи', 'Класс',
            'Буква', 'Дата приказа', 'Номер приказа', 'Рег. номер', 'Доп. сведения', 'Предмет', 'Оценка']
    ws.append(head)
    ws.append(['Иванов', 'Иван', 'Иванович', datetime.date(2005, 3, 1), '123', '2021',
               datetime.date(2021, 6, 30), '11', 'А', datetime.date(2021, 6, 25), '45', '7',
               '', 'Алгебра', '5', 'Физика', 'зачтено'])
    ws.append(['Петрова', 'Анна', '', 'не дата', '124', '2021', '', 'девять', 'Б', '', '', '', '',
               'Химия', 'семь'])
    wb.save(path)

deep = 80000
for d in ('workbook', 'import'):
    records('corpus/%s/records.xlsx' % d)
    # Nesting in the three places a cell's text comes from.
    write('corpus/%s/deep-inline-string.xlsx' % d,
          '<row r="1"><c r="A1" t="inlineStr"><is><t>' + '<a>' * deep + '</t></is></c></row>')
    write('corpus/%s/deep-cell-value.xlsx' % d,
          '<row r="1"><c r="A1"><v>' + '<a>' * deep + '</v></c></row>')
    write('corpus/%s/deep-shared-string.xlsx' % d,
          '<row r="1"><c r="A1" t="s"><v>0</v></c></row>',
          strings='<si><t>' + '<a>' * deep + '</t></si>')
    # One shared string of 8 million characters in every cell of two rows.
    cells = ''.join('<c r="%s%d" t="s"><v>0</v></c>' % (chr(65 + c), r) for r in (1, 2) for c in range(15))
    write('corpus/%s/oversized-shared-string.xlsx' % d,
          '<row r="1">%s</row><row r="2">%s</row>' % (cells[:len(cells)//2], cells[len(cells)//2:]),
          strings='<si><t>' + 'x' * 8000000 + '</t></si>')
    write('corpus/%s/huge-string-index.xlsx' % d,
          '<row r="1"><c r="A1" t="s"><v>99999999999999999999</v></c><c r="B1" t="s"><v>2147483647</v></c></row>',
          strings='<si><t>a</t></si>')
    write('corpus/%s/sheet-outside-package.xlsx' % d, '<row r="1"><c r="A1"><v>1</v></c></row>',
          sheet_target='../../../etc/passwd')

# Escapes of lone surrogates, in shared and inline strings, before a letter,
# at the end and in the wrong order; a pair split over two escapes is fine.
write('corpus/import/lone-surrogates.xlsx',
      '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="inlineStr"><is><t>Ivan_xDC00_</t></is></c>'
      '<c r="C2" t="inlineStr"><is><t>_xDE00__xD83D_</t></is></c>'
      '<c r="D2" t="inlineStr"><is><t>_xD83D__xDE00_</t></is></c></row>',
      strings='<si><t>_xD800_Ivanov</t></si>')
