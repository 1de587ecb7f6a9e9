# Makes a workbook with openpyxl from a JSON description.
# Arguments: output path, JSON text:
#   {"active": 0, "date1904": false,
#    "sheets": [{"name": "Sheet", "cells": [[row, column, value, kind, format], ...]}]}
# kind: "s" text, "n" number, "d" date ("yyyy-mm-dd", written as a date cell),
# "b" boolean; format: a number format code or "" for the default.
import sys, json, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
out, spec = sys.argv[1], json.loads(sys.argv[2])
wb = openpyxl.Workbook()
if spec.get("date1904"):
    wb.epoch = CALENDAR_MAC_1904
wb.remove(wb.active)
for s in spec["sheets"]:
    ws = wb.create_sheet(s["name"])
    for row, col, value, kind, fmt in s["cells"]:
        if kind == "d":
            value = datetime.datetime.strptime(value, "%Y-%m-%d").date()
        elif kind == "n":
            value = float(value) if "." in str(value) else int(value)
        elif kind == "b":
            value = bool(value)
        else:
            value = str(value)
        c = ws.cell(row=row, column=col, value=value)
        if fmt:
            c.number_format = fmt
wb.active = spec.get("active", 0)
wb.save(out)
