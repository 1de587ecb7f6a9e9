# Makes a workbook with openpyxl, then rewrites chosen cells as raw XML so
# that kinds openpyxl never writes (shared and rich strings, cached formula
# strings, error cells, doubles written with ".0") are present too.
# Arguments: output path, "1900" or "1904".
import sys, re, zipfile, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
out, system = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
if system == '1904':
    wb.epoch = CALENDAR_MAC_1904
first = wb.active
first.title = 'Первый'
first['A1'] = 'not the active sheet'
ws = wb.create_sheet('Данные')
def put(ref, value, fmt=None):
    ws[ref] = value
    if fmt is not None:
        ws[ref].number_format = fmt
put('A1', ' Текст  с пробелами ')
put('A2', 2021)
put('A3', 2.5)
put('A4', datetime.date(2007, 3, 5), 'DD.MM.YYYY')
put('A5', 39146, '@')
put('A6', 39146, '0.00"d"')
put('A7', 0.75, 'hh:mm')
put('A8', True)
put('A9', 39146, 'mm-dd-yy')
put('A10', 61, 'yyyy-mm-dd')
put('A11', 59, 'yyyy-mm-dd')
put('A12', 60, 'yyyy-mm-dd')
put('A13', 39146, '[Red]#,##0')
put('A14', 39146, '\\d0')
put('A15', 39146.5, 'dd.mm.yyyy hh:mm')
put('A16', 39146)
put('A17', 0, 'yyyy-mm-dd')
put('C3', 'далеко')
for ref in ('B1', 'B2', 'B3', 'B4', 'B5'):
    put(ref, 'placeholder')
wb.active = 1
wb.save(out)

raw = {
    'B1': '<c r="B1" t="s"><v>0</v></c>',
    'B2': '<c r="B2" t="s"><v>1</v></c>',
    'B3': '<c r="B3" t="str"><f>CONCATENATE("a","b")</f><v>вычислено</v></c>',
    'B4': '<c r="B4" t="e"><v>#DIV/0!</v></c>',
    'B5': '<c r="B5"><v>2021.0</v></c>',
}
sst = ('<?xml version="1.0" encoding="UTF-8"?>'
       '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">'
       '<si><t xml:space="preserve"> общая строка </t></si>'
       '<si><r><rPr><b/></rPr><t>Жир</t></r><r><t xml:space="preserve">ный текст</t></r>'
       '<rPh sb="0" eb="1"><t>ФОНЕТИКА</t></rPh></si></sst>')
zin = zipfile.ZipFile(out)
parts = {n: zin.read(n) for n in zin.namelist()}
zin.close()
sheet = parts['xl/worksheets/sheet2.xml'].decode('utf-8')
for ref, xml in raw.items():
    sheet, n = re.subn(r'<c r="%s"[^>]*>.*?</c>' % ref, xml, sheet, count=1)
    assert n == 1, ref
parts['xl/worksheets/sheet2.xml'] = sheet.encode('utf-8')
parts['xl/sharedStrings.xml'] = sst.encode('utf-8')
rels = parts['xl/_rels/workbook.xml.rels'].decode('utf-8')
rels = rels.replace('</Relationships>',
    '<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
parts['xl/_rels/workbook.xml.rels'] = rels.encode('utf-8')
ct = parts['[Content_Types].xml'].decode('utf-8')
ct = ct.replace('</Types>',
    '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
parts['[Content_Types].xml'] = ct.encode('utf-8')
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for n, data in parts.items():
        z.writestr(n, data)
