# Dumps a workbook as JSON, read with openpyxl as an independent reader.
# Arguments: path. Output: {"sheets": [...], "active": name, "data": {sheet: {
#   "cells": {"A1": {"value", "font", "size", "bold", "border", "wrap",
#             "h", "v", "rotation", "format"}},
#   "merged": ["A1:B2", ...], "widths": {"A": 16.7}, "heights": {"1": 70},
#   "cols": [[min, max, width], ...]  (the raw <col> runs of the file)}}}
import sys, json, re, zipfile, openpyxl
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
out = {"sheets": wb.sheetnames, "active": wb.active.title, "data": {}}
z = zipfile.ZipFile(path)
rels = z.read('xl/_rels/workbook.xml.rels').decode('utf-8')
wbxml = z.read('xl/workbook.xml').decode('utf-8')
targets = dict(re.findall(r'Id="(rId\d+)"[^>]*Target="([^"]+)"', rels))
targets.update({a: b for b, a in re.findall(r'Target="([^"]+)"[^>]*Id="(rId\d+)"', rels)})
sheet_rid = dict(re.findall(r'<sheet [^>]*name="([^"]+)"[^>]*r:id="(rId\d+)"', wbxml))
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            b = c.border
            cells[c.coordinate] = {
                "value": c.value,
                "type": type(c.value).__name__,
                "font": c.font.name, "size": c.font.sz, "bold": bool(c.font.b),
                "border": [b.left.style, b.right.style, b.top.style, b.bottom.style],
                "wrap": bool(c.alignment.wrap_text),
                "h": c.alignment.horizontal, "v": c.alignment.vertical,
                "rotation": c.alignment.text_rotation or 0,
                "format": c.number_format,
            }
    widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
    heights = {str(k): v.height for k, v in ws.row_dimensions.items() if v.height is not None}
    target = targets.get(sheet_rid.get(ws.title, ''), '')
    target = target.lstrip('/')
    if not target.startswith('xl/'):
        target = 'xl/' + target
    xml = z.read(target).decode('utf-8')
    cols = [[int(a), int(b), float(w)] for a, b, w in
            re.findall(r'<col min="(\d+)" max="(\d+)" width="([\d.]+)"', xml)]
    out["data"][ws.title] = {"cells": cells, "merged": sorted(str(r) for r in ws.merged_cells.ranges),
                             "widths": widths, "heights": heights, "cols": cols}
print(json.dumps(out, ensure_ascii=False, default=str))
