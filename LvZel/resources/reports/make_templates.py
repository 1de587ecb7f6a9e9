#!/usr/bin/python3
"""Draws the factory templates of the eight blank-form kinds.

For every kind this writes the background pictures (the outline of the
blank's printed boxes and captions, 150 dpi, grey-scale PNG, into
backgrounds/) and the template file "<id>.lvrpt" that places the record's
report variables and tables over them. One description of each blank feeds
both, so the text always lands in its box.

Run it from this folder after changing a layout, then commit the result:
    /usr/bin/python3 make_templates.py
It needs /usr/bin/convert (ImageMagick) and the Liberation fonts.
"""

import base64
import json
import os
import subprocess
import sys

DPI = 150
SERIF = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"
SERIF_BOLD = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf"
CONVERT = "/usr/bin/convert"

LANDSCAPE = (297.0, 210.0)
PORTRAIT = (210.0, 297.0)

# Qt alignment flags
LEFT, RIGHT, HCENTER = 1, 2, 4
TOP, BOTTOM, VCENTER = 32, 64, 128


def font(size, bold=False):
    return "Times New Roman,%s,-1,5,%d,0,0,0,0,0" % (num(size), 75 if bold else 50)


def num(v):
    """Whole numbers as integers, as Qt's JSON writer does."""
    if isinstance(v, float) and v.is_integer():
        return int(v)
    return v


class Blank:
    def __init__(self, template_id, size, pages):
        self.id = template_id
        self.width, self.height = size
        self.orientation = 1 if size == LANDSCAPE else 0
        self.pages = pages
        self.text_fields = []
        self.table_fields = []
        self.qr_fields = []
        # per page: list of drawing commands in millimetres
        self.drawing = [[] for _ in range(pages)]

    # --- the blank's printed matter -------------------------------------
    def caption(self, page, x, y, text, size=9, bold=False, center=False):
        """A printed caption; (x, y) is its baseline, centre when center."""
        self.drawing[page].append(("text", x, y, text, size, bold, center))

    def rule(self, page, x1, y1, x2, y2, width=0.3):
        self.drawing[page].append(("line", x1, y1, x2, y2, width))

    def frame(self, page, x, y, w, h, width=0.4):
        self.drawing[page].append(("rect", x, y, w, h, width))

    # --- fields ---------------------------------------------------------
    def field(self, page, x, y, w, h, content, size=12, align=HCENTER | BOTTOM,
              hint=None, wrap=False, bold=False, lines=1, underline=True):
        """A text field with the blank's line(s) under it and a hint below.

        A field of several lines is written on its rules like a hand on a
        ruled form: top-aligned, its line spacing the rules' pitch, and its
        box lowered so that each baseline sits just above its rule, however
        many lines the value takes. Centred vertically, a one-line value
        would land on the first rule and be struck through by it."""
        step = h / lines
        field_y, field_h, line_height = y, h, 0
        if lines > 1:
            align = (align & (LEFT | RIGHT | HCENTER)) | TOP
            line_height = step
            # Measured on printed pages (7 to 9 mm line heights): with a line
            # height set, the first line's word boxes (ascent to descent)
            # end at most 1.216 em + 0.73 mm below the field's top, each
            # next line one line height lower. Half a millimetre more keeps
            # the rule clear of every descender; tst_templatelines checks it.
            em = size * 25.4 / 72.0
            field_y = y + step - 0.5 - (1.216 * em + 0.73)
            # Down to just below the last rule: room for the last line's
            # descenders, while a line beyond the last rule stays clipped.
            field_h = y + h + 1.0 - field_y
        elif underline:
            # Bottom-aligned, a line's descent ends at the box's bottom:
            # lifted a little, no rule touches the printed value.
            field_y = y - 0.6
        top = field_y + page * self.height
        self.text_fields.append({
            "alignFlags": align,
            "font": font(size, bold),
            "height": num(round(field_h, 2)),
            "id": content,
            "indent": 0,
            "lineHeight": num(round(line_height, 2)),
            "width": num(w),
            "wordWrap": wrap,
            "wrap": 0,
            "x": num(x),
            "y": num(round(top, 2)),
        })
        if underline:
            for i in range(1, lines + 1):
                self.rule(page, x, y + step * i, x + w, y + step * i)
        if hint:
            self.caption(page, x + w / 2, y + h + 3.2, hint, size=7, center=True)

    def table(self, page, x, y, model, columns, row_height, areas, size=11,
              header_height=10.0, z_on_empty=True):
        """A table of model without its own header: the blank prints the
        header and the ruled rows. columns: (title, column, width, align).
        areas: (page, x, y, max height) of every area, the first one the
        field's own."""
        widths = [c[2] for c in columns]
        total = sum(widths)
        split_x, split_y, max_h = [], [], []
        for i, (apage, ax, ay, ah) in enumerate(areas):
            max_h.append(num(ah))
            if i + 1 < len(areas):
                npage, nx, ny, _ = areas[i + 1]
                split_x.append(num(nx))
                split_y.append(num(ny + npage * self.height))
            else:
                split_x.append(0)
                split_y.append(0)
        self.table_fields.append({
            "alignFlags": LEFT | VCENTER,
            "autoWidth": False,
            "columnCount": len(columns),
            "columnIds": ["$D{%s.%s}" % (model, c[1]) for c in columns],
            "columnsAlign": [c[3] for c in columns],
            "columnsWidth": [num(w) for w in widths],
            "drawBorders": False,
            "font": font(size),
            "headerHeight": 0,
            "headerIsVisible": False,
            "headerNames": [c[0] for c in columns],
            "height": num(areas[0][3]),
            "mModelName": model,
            "maxSplitHeight": max_h,
            "previewRowCount": 3,
            "rowHeight": num(row_height),
            "splitX": split_x,
            "splitY": split_y,
            "splitsCount": len(areas),
            "width": num(total),
            "wordWrap": True,
            "wrap": 0,
            "x": num(areas[0][1]),
            "y": num(areas[0][2] + areas[0][0] * self.height),
            "zOnEmpty": z_on_empty,
        })
        # The printed grid: the header above every area and ruled rows.
        for apage, ax, ay, ah in areas:
            hy = ay - header_height
            self.frame(apage, ax, hy, total, header_height + ah)
            cx = ax
            for title, _, w, _ in columns:
                self.caption(apage, cx + w / 2, hy + header_height / 2 + 1.2, title,
                             size=7, center=True)
                cx += w
                if cx < ax + total - 0.01:
                    self.rule(apage, cx, hy, cx, ay + ah, width=0.25)
            self.rule(apage, ax, ay, ax + total, ay, width=0.35)
            ry = ay + row_height
            while ry < ay + ah - 0.01:
                self.rule(apage, ax, ry, ax + total, ry, width=0.15)
                ry += row_height

    # --- output ---------------------------------------------------------
    def render_page(self, page, path):
        px = lambda mm: mm / 25.4 * DPI
        w, h = int(round(px(self.width))), int(round(px(self.height)))
        args = [CONVERT, "-size", "%dx%d" % (w, h), "xc:white", "-units", "PixelsPerInch",
                "-density", str(DPI)]
        for cmd in self.drawing[page]:
            kind = cmd[0]
            if kind == "line":
                _, x1, y1, x2, y2, width = cmd
                args += ["-fill", "none", "-stroke", "gray35",
                         "-strokewidth", "%.2f" % max(1.0, px(width)),
                         "-draw", "line %.1f,%.1f %.1f,%.1f" % (px(x1), px(y1), px(x2), px(y2))]
            elif kind == "rect":
                _, x, y, rw, rh, width = cmd
                args += ["-fill", "none", "-stroke", "gray35",
                         "-strokewidth", "%.2f" % max(1.0, px(width)),
                         "-draw", "rectangle %.1f,%.1f %.1f,%.1f"
                         % (px(x), px(y), px(x + rw), px(y + rh))]
        for cmd in self.drawing[page]:
            if cmd[0] != "text":
                continue
            _, x, y, text, size, bold, center = cmd
            args += ["-stroke", "none", "-fill", "gray25", "-font", SERIF_BOLD if bold else SERIF,
                     "-pointsize", str(size)]
            if center:
                # gravity North: x is measured from the page's centre line
                args += ["-gravity", "North", "-annotate",
                         "%+d%+d" % (round(px(x) - w / 2), round(px(y) - size / 72.0 * DPI * 0.8)),
                         text, "-gravity", "NorthWest"]
            else:
                args += ["-gravity", "NorthWest", "-annotate",
                         "%+d%+d" % (round(px(x)), round(px(y) - size / 72.0 * DPI * 0.8)), text]
        args += ["-colorspace", "Gray", "-depth", "8", "-define", "png:compression-level=9",
                 "-strip", "png:" + path]
        subprocess.run(args, check=True)

    def write(self, folder):
        bg_dir = os.path.join(folder, "backgrounds")
        os.makedirs(bg_dir, exist_ok=True)
        pictures = []
        for page in range(min(self.pages, 2)):
            path = os.path.join(bg_dir, "%s_%d.png" % (self.id, page + 1))
            self.render_page(page, path)
            with open(path, "rb") as f:
                pictures.append(base64.b64encode(f.read()).decode("ascii"))
        doc = {
            "defaultFont": font(14),
            "orientation": self.orientation,
            "pageSize": 0,
            "pagesCount": self.pages,
            "printBackgroundImage": False,
            "qrFields": self.qr_fields,
            "tableFields": self.table_fields,
            "textFields": self.text_fields,
        }
        if pictures:
            doc["backgroundImage"] = pictures[0]
        if len(pictures) > 1:
            doc["backgroundImage2"] = pictures[1]
        with open(os.path.join(folder, self.id + ".lvrpt"), "w", encoding="utf-8") as f:
            f.write(json.dumps(doc, indent=4, sort_keys=True, ensure_ascii=False))
            f.write("\n")


# --- the blanks ---------------------------------------------------------

def issue_date(b, page, x, y):
    """«dd» month 20yy г. on the blank's date line."""
    b.caption(page, x, y + 6, "«", size=12)
    b.field(page, x + 3, y, 9, 7, "$V{Issue_Out_day}", size=12)
    b.caption(page, x + 12.5, y + 6, "»", size=12)
    b.field(page, x + 16, y, 32, 7, "$V{Issue_Out_month}", size=12)
    b.caption(page, x + 50, y + 6, "20", size=12)
    b.field(page, x + 55, y, 8, 7, "$V{Issue_Out_year_short}", size=12)
    b.caption(page, x + 64, y + 6, "г.", size=12)


def signature_block(b, page, rx, sign_y, stamp_y, date_y, number_y, size=12):
    """The head's signature, the stamp place, the issue date and the
    registration number, in a column starting at rx."""
    b.caption(page, rx, sign_y, "Руководитель", size=12)
    b.rule(page, rx + 30, sign_y + 1, rx + 60, sign_y + 1)
    b.caption(page, rx + 45, sign_y + 4.5, "(подпись)", size=7, center=True)
    b.field(page, rx + 63, sign_y - 6, 55, 7, "$V{Boss_short}", size=12,
            hint="(фамилия, инициалы)")
    b.caption(page, rx + 10, stamp_y, "М.П.", size=10)
    b.caption(page, rx, date_y, "Дата выдачи", size=size)
    issue_date(b, page, rx + 30, date_y - 6)
    b.caption(page, rx, number_y, "Регистрационный номер", size=size)
    b.field(page, rx + 50, number_y - 6, 50, 7, "$V{reg_Number}", size=size)


def certificate(template_id, level_words, honours, education_words):
    b = Blank(template_id, LANDSCAPE, 2)
    half = LANDSCAPE[0] / 2
    # Outer side: the left half is the back cover, the right half the front.
    for page in (0, 1):
        b.frame(page, 6, 6, half - 12, 198)
        b.frame(page, half + 6, 6, half - 12, 198)
    cx = half + half / 2
    b.caption(0, cx, 40, "РОССИЙСКАЯ ФЕДЕРАЦИЯ", size=14, bold=True, center=True)
    b.caption(0, cx, 75, "АТТЕСТАТ", size=28, bold=True, center=True)
    b.caption(0, cx, 86, level_words, size=14, center=True)
    if honours:
        b.caption(0, cx, 100, "С ОТЛИЧИЕМ", size=16, bold=True, center=True)
    b.field(0, cx - 40, 118, 80, 9, "$V{is_duplicate}", size=16, bold=True, underline=False)
    b.field(0, cx - 40, 160, 80, 9, "$V{zel_Number}", size=16, bold=True,
            hint="(номер бланка)")
    # Inner side, left half: the holder.
    b.caption(1, half / 2, 22, "Настоящий аттестат свидетельствует о том, что", size=12,
              center=True)
    b.field(1, 15, 28, half - 30, 9, "$V{Last_Name}", size=16, hint="(фамилия)")
    b.field(1, 15, 44, half - 30, 9, "$V{First_Name} $V{Middle_Name}", size=16,
            hint="(имя, отчество (при наличии))")
    b.caption(1, 15, 66, "в", size=12)
    b.field(1, 20, 59, 18, 8, "$V{finish_Year}", size=13)
    b.caption(1, 40, 66, "году окончил(а)", size=12)
    b.field(1, 15, 72, half - 30, 24, "$V{Org_Name}", size=12, wrap=True, lines=3,
            align=HCENTER | VCENTER, hint="(наименование образовательной организации)")
    b.field(1, 15, 104, half - 30, 8, "$V{City}", size=12,
            hint="(населённый пункт)")
    b.field(1, 15, 119, half - 30, 8, "$V{Region}", size=12,
            hint="(субъект Российской Федерации)")
    b.caption(1, half / 2, 140, "и получил(а) " + education_words, size=12, center=True)
    # Inner side, right half: signature, date and number.
    rx = half + 15
    signature_block(b, 1, rx, sign_y=60, stamp_y=80, date_y=110, number_y=130)
    return b


def supplement(template_id, level_words):
    b = Blank(template_id, LANDSCAPE, 2)
    half = LANDSCAPE[0] / 2
    for page in (0, 1):
        b.frame(page, 6, 6, half - 12, 198)
        b.frame(page, half + 6, 6, half - 12, 198)
    cx = half / 2
    b.caption(0, cx, 20, "РОССИЙСКАЯ ФЕДЕРАЦИЯ", size=11, bold=True, center=True)
    b.caption(0, cx, 30, "ПРИЛОЖЕНИЕ", size=18, bold=True, center=True)
    b.caption(0, cx, 37, "к аттестату " + level_words, size=11, center=True)
    b.caption(0, cx - 10, 47, "№", size=12)
    b.field(0, cx - 5, 41, 45, 7, "$V{zel_Number}", size=12)
    b.caption(0, cx, 56, "(без аттестата недействительно)", size=8, center=True)
    b.field(0, 15, 62, half - 30, 8, "$V{Last_Name}", size=14, hint="(фамилия)")
    b.field(0, 15, 76, half - 30, 8, "$V{First_Name}", size=14, hint="(имя)")
    b.field(0, 15, 90, half - 30, 8, "$V{Middle_Name}", size=14, hint="(отчество (при наличии))")
    b.caption(0, 15, 109, "Дата рождения", size=11)
    b.field(0, 45, 103, half - 60, 7, "$V{birth}", size=12)
    b.field(0, 15, 116, half - 30, 18, "$V{Org_Name}", size=11, wrap=True, lines=2,
            align=HCENTER | VCENTER, hint="(наименование образовательной организации)")
    b.field(0, 15, 141, half - 30, 7, "$V{City}", size=11, hint="(населённый пункт)")
    b.caption(0, 15, 160, "Год окончания", size=11)
    b.field(0, 45, 154, 20, 7, "$V{finish_Year}", size=12)
    b.field(0, 75, 154, 55, 7, "$V{is_duplicate}", size=12, bold=True, underline=False)
    # Subjects and marks: the right half, then on over the left half of the
    # inner side.
    columns = [("Наименование учебных предметов", "name", 95, LEFT),
               ("Итоговая отметка", "rate", 35, HCENTER)]
    b.table(0, half + 9.5, 26, "ViewZelDetails", columns, 7,
            areas=[(0, half + 9.5, 26, 168), (1, 9.5, 26, 140)])
    # Inner side, right half: additional information, signature, date.
    rx = half + 12
    b.caption(1, rx, 24, "Дополнительные сведения", size=11, bold=True)
    b.field(1, rx, 28, half - 24, 40, "$V{add_info}", size=11, wrap=True, lines=5,
            align=LEFT | TOP)
    signature_block(b, 1, rx, sign_y=100, stamp_y=120, date_y=145, number_y=165)
    return b


def correctional():
    b = Blank("id162", LANDSCAPE, 2)
    half = LANDSCAPE[0] / 2
    for page in (0, 1):
        b.frame(page, 6, 6, half - 12, 198)
        b.frame(page, half + 6, 6, half - 12, 198)
    cx = half + half / 2
    b.caption(0, cx, 40, "РОССИЙСКАЯ ФЕДЕРАЦИЯ", size=14, bold=True, center=True)
    b.caption(0, cx, 75, "СВИДЕТЕЛЬСТВО", size=26, bold=True, center=True)
    b.caption(0, cx, 86, "об обучении", size=14, center=True)
    b.field(0, cx - 40, 118, 80, 9, "$V{is_duplicate}", size=16, bold=True, underline=False)
    b.field(0, cx - 40, 160, 80, 9, "$V{zel_Number}", size=16, bold=True,
            hint="(номер бланка)")
    # Inner side, left half: the holder and the school.
    b.caption(1, half / 2, 20, "Настоящее свидетельство выдано", size=12, center=True)
    b.field(1, 15, 25, half - 30, 16, "$V{Full_Name}", size=14, wrap=True, lines=2,
            hint="(фамилия, имя, отчество (при наличии))")
    b.caption(1, 15, 55, "Дата рождения", size=11)
    b.field(1, 45, 49, half - 60, 7, "$V{birth}", size=12)
    b.caption(1, 15, 67, "в том, что он(а) обучался(лась) в", size=11)
    b.field(1, 15, 70, half - 30, 24, "$V{Org_Name}", size=11, wrap=True, lines=3,
            align=HCENTER | VCENTER, hint="(наименование образовательной организации)")
    b.field(1, 15, 101, half - 30, 7, "$V{City}", size=11, hint="(населённый пункт)")
    b.caption(1, 15, 122, "в", size=11)
    b.field(1, 20, 116, 30, 7, "$V{study_years}", size=12)
    b.caption(1, 52, 122, "учебном году в", size=11)
    b.field(1, 80, 116, 14, 7, "$V{class_Number}", size=12)
    b.caption(1, 96, 122, "классе", size=11)
    b.caption(1, 15, 134, "по адаптированной основной общеобразовательной программе", size=9)
    b.caption(1, 15, 148, "Решение от", size=11)
    b.field(1, 38, 142, 30, 7, "$V{protocol_Date_digit}", size=11)
    b.caption(1, 70, 148, "№", size=11)
    b.field(1, 75, 142, 30, 7, "$V{protocol_Number}", size=11)
    # Inner side, right half: subjects and marks, signature, date.
    columns = [("Наименование учебных предметов", "name", 95, LEFT),
               ("Отметка", "rate", 30, HCENTER)]
    b.table(1, half + 11, 24, "ViewZelDetails", columns, 6.5,
            areas=[(1, half + 11, 24, 110)], size=10)
    rx = half + 12
    signature_block(b, 1, rx, sign_y=160, stamp_y=174, date_y=186, number_y=198, size=11)
    return b


def study_reference():
    b = Blank("id164", PORTRAIT, 1)
    w = PORTRAIT[0]
    b.frame(0, 8, 8, w - 16, 281)
    b.field(0, 15, 14, 110, 16, "$V{Org_Name}", size=10, wrap=True, lines=2,
            align=LEFT | VCENTER, hint="(наименование образовательной организации)")
    b.field(0, 15, 37, 110, 7, "$V{City}", size=10, align=LEFT | BOTTOM,
            hint="(населённый пункт)")
    b.caption(0, w / 2, 62, "СПРАВКА", size=18, bold=True, center=True)
    b.caption(0, w / 2, 69, "об обучении в образовательной организации", size=11, center=True)
    b.caption(0, 15, 84, "Выдана", size=12)
    b.field(0, 32, 77, w - 47, 8, "$V{Full_Name2}", size=13,
            hint="(фамилия, имя, отчество (при наличии) в дательном падеже)")
    b.caption(0, 15, 99, "дата рождения", size=12)
    b.field(0, 48, 93, 45, 7, "$V{birth_digit}", size=12)
    b.caption(0, 15, 111, "в том, что он(а) обучался(лась) в", size=12)
    b.field(0, 15, 113, w - 30, 14, "$V{Org_Name_2}", size=12, wrap=True, lines=2,
            align=LEFT | VCENTER, hint="(наименование образовательной организации)")
    b.caption(0, 15, 142, "в", size=12)
    b.field(0, 20, 136, 28, 7, "$V{study_years}", size=12)
    b.caption(0, 50, 142, "учебном году в", size=12)
    b.field(0, 80, 136, 12, 7, "$V{class_Number}", size=12)
    b.field(0, 93, 136, 10, 7, "$V{class_letter}", size=12)
    b.caption(0, 105, 142, "классе и получил(а) по учебным предметам отметки:", size=12)
    columns = [("№", "rowNumber", 10, HCENTER),
               ("Наименование учебных предметов", "name", 80, LEFT),
               ("Годовая отметка", "yearRate", 28, HCENTER),
               ("Итоговая отметка", "finalRate", 28, HCENTER),
               ("Отметка ГИА", "gosRate", 28, HCENTER)]
    b.table(0, 18, 161, "ViewZelCertificates", columns, 6.5,
            areas=[(0, 18, 161, 84)], size=10, header_height=12)
    b.caption(0, 15, 256, "Руководитель", size=12)
    b.rule(0, 45, 257, 85, 257)
    b.caption(0, 65, 260.5, "(подпись)", size=7, center=True)
    b.field(0, 90, 250, 60, 7, "$V{Boss_short}", size=12, hint="(фамилия, инициалы)")
    b.caption(0, 20, 272, "М.П.", size=10)
    b.caption(0, 15, 284, "Дата выдачи", size=11)
    b.field(0, 40, 278, 40, 7, "$V{Issue_Out_digit}", size=11)
    b.caption(0, 90, 284, "Регистрационный номер", size=11)
    b.field(0, 135, 278, 45, 7, "$V{reg_Number}", size=11)
    return b


def blanks():
    basic = "об основном общем образовании"
    secondary = "о среднем общем образовании"
    return [
        certificate("id152", basic, False, "основное общее образование"),
        certificate("id154", basic, True, "основное общее образование"),
        supplement("id156", basic),
        certificate("id157", secondary, False, "среднее общее образование"),
        certificate("id159", secondary, True, "среднее общее образование"),
        supplement("id161", secondary),
        correctional(),
        study_reference(),
    ]


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    wanted = set(sys.argv[1:])
    for b in blanks():
        if not wanted or b.id in wanted:
            b.write(folder)
            print("wrote", b.id)


if __name__ == "__main__":
    main()
