#!/usr/bin/env python3
"""The wall check against a small tree of its own.

    test_check_walls.py CHECK_WALLS_PY [QT_INCLUDE_DIR...]

Each case writes one include line into a walled folder of a fresh fixture
tree and runs the check: the spellings that reach past a wall must fail,
naming the file, the line and the resolved path; the legal ones must pass.
QT_INCLUDE_DIR (the build's Qt Widgets include folders) adds the rooted
spelling of the installed Qt Widgets header, which cmake/nowidgets misses.
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None
QT_DIRS = []

FIXTURE_FILES = [
    "LvZel/storage/database.h",
    "LvZel/storage/storagefile.cpp",
    "LvZel/records/recordrow.h",
    "LvZel/records/recordfile.cpp",
    "LvZel/services/downloadlist.h",
    "LvZel/services/servicefile.cpp",
    "LvZel/startup/startupquestions.h",
    "LvZel/widgets/savefilepath.h",
    "LvZel/producttypeinfo.h",
    "LvZel/engine.h",
    "LvReport/include/lvlog.h",
    "LvReport/reportpage.h",
    "cmake/nowidgets/QtWidgets/qtwidgetsglobal.h",
]
FAKE_QT_FILES = [
    "QtCore/QString",
    "QtCore/qstring.h",
    "QtGui/QImage",
    "QtGui/qimage.h",
    "QtWidgets/QLabel",
    "QtWidgets/qwidget.h",
    "QtPrintSupport/QPrinter",
]

# (case, walled file, include line, reaches past the wall, what the fault
# names as the resolved path). {src} is the fixture's source root, {qt} its
# Qt include root.
CASES = [
    ("storage: startup by relative path", "LvZel/storage/storagefile.cpp",
     '#include "../startup/startupquestions.h"', True, "LvZel/startup/startupquestions.h"),
    ("storage: records by relative path", "LvZel/storage/storagefile.cpp",
     '#include "../records/recordrow.h"', True, "LvZel/records/recordrow.h"),
    ("storage: services by relative path", "LvZel/storage/database.h",
     '#include "../services/downloadlist.h"', True, "LvZel/services/downloadlist.h"),
    ("storage: top folder by relative path", "LvZel/storage/storagefile.cpp",
     '#include "../producttypeinfo.h"', True, "LvZel/producttypeinfo.h"),
    ("records: widgets by relative path", "LvZel/records/recordfile.cpp",
     '#include "../widgets/savefilepath.h"', True, "LvZel/widgets/savefilepath.h"),
    ("storage: bare name of a records header", "LvZel/storage/storagefile.cpp",
     '#  include "recordrow.h"', True, "LvZel/records/recordrow.h"),
    ("storage: no space after include", "LvZel/storage/storagefile.cpp",
     '#include"../records/recordrow.h"', True, "LvZel/records/recordrow.h"),
    ("storage: spaced directive", "LvZel/storage/storagefile.cpp",
     '  #   include   <../records/recordrow.h>', True, "LvZel/records/recordrow.h"),
    ("storage: relative to the source root", "LvZel/storage/storagefile.cpp",
     '#include "LvZel/startup/startupquestions.h"', True, "LvZel/startup/startupquestions.h"),
    ("storage: relative to LvZel", "LvZel/storage/storagefile.cpp",
     '#include <startup/startupquestions.h>', True, "LvZel/startup/startupquestions.h"),
    ("storage: rooted project path", "LvZel/storage/storagefile.cpp",
     '#include "{src}/LvZel/startup/startupquestions.h"', True,
     "LvZel/startup/startupquestions.h"),
    ("storage: report library's top folder", "LvZel/storage/storagefile.cpp",
     '#include "reportpage.h"', True, "LvReport/reportpage.h"),
    ("storage: Qt Widgets by module folder", "LvZel/storage/storagefile.cpp",
     '#include <QtWidgets/qwidget.h>', True, "QtWidgets/qwidget.h"),
    ("storage: Qt Widgets by class name", "LvZel/storage/storagefile.cpp",
     '#include <QLabel>', True, "QtWidgets/QLabel"),
    ("storage: Qt Gui by class name", "LvZel/storage/database.h",
     '#include <QImage>', True, "QtGui/QImage"),
    ("storage: Qt Print Support", "LvZel/storage/storagefile.cpp",
     '#include <QtPrintSupport/QPrinter>', True, "QtPrintSupport/QPrinter"),
    ("storage: rooted Qt Widgets header", "LvZel/storage/storagefile.cpp",
     '#include "{qt}/QtWidgets/qwidget.h"', True, "QtWidgets/qwidget.h"),
    ("services: widgets by relative path", "LvZel/services/servicefile.cpp",
     '#include "../widgets/savefilepath.h"', True, "LvZel/widgets/savefilepath.h"),
    ("services: a top-folder file not let through", "LvZel/services/servicefile.cpp",
     '#include "engine.h"', True, "LvZel/engine.h"),
    ("storage: own header", "LvZel/storage/storagefile.cpp",
     '#include "database.h"', False, None),
    ("storage: log folder", "LvZel/storage/storagefile.cpp",
     '#include "lvlog.h"', False, None),
    ("storage: Qt Core", "LvZel/storage/storagefile.cpp",
     '#include <QString>', False, None),
    ("storage: standard library", "LvZel/storage/storagefile.cpp",
     '#include <memory>', False, None),
    ("records: storage by relative path", "LvZel/records/recordfile.cpp",
     '#include "../storage/database.h"', False, None),
    ("services: the one top-folder file let through", "LvZel/services/servicefile.cpp",
     '#include "producttypeinfo.h"', False, None),
    ("services: the same file by relative path", "LvZel/services/servicefile.cpp",
     '#include "../producttypeinfo.h"', False, None),
]


def touch(path, text=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def make_fixture(top):
    src = os.path.join(top, "src")
    qt = os.path.join(top, "qt5")
    for name in FIXTURE_FILES:
        touch(os.path.join(src, name), "#pragma once\n")
    for name in FAKE_QT_FILES:
        touch(os.path.join(qt, name), "#pragma once\n")
    lvzel = os.path.join(src, "LvZel")
    includes = [os.path.join(lvzel, d) for d in ("", "storage", "records", "services",
                                                 "startup", "widgets")]
    includes += [os.path.join(src, "LvReport"), os.path.join(src, "LvReport", "include"),
                 os.path.join(src, "cmake", "nowidgets")]
    includes += [qt] + [os.path.join(qt, m) for m in ("QtCore", "QtGui", "QtWidgets",
                                                      "QtPrintSupport")]
    includes += QT_DIRS
    log = os.path.join(src, "LvReport", "include")
    walls = [
        ("LvZelStorage", "storage", [os.path.join(lvzel, "storage"), log]),
        ("LvZelRecords", "records", [os.path.join(lvzel, "records"),
                                     os.path.join(lvzel, "storage"), log]),
        ("LvZelServices", "services", [os.path.join(lvzel, "services"),
                                       os.path.join(lvzel, "storage"), log,
                                       os.path.join(lvzel, "producttypeinfo.h")]),
    ]
    lines = ["root\t" + src, "root\t" + lvzel]
    lines += ["include\t" + d for d in includes]
    for name, folder, sees in walls:
        lines.append("wall\t%s\t%s" % (name, os.path.join(lvzel, folder)))
        lines += ["sees\t" + s for s in sees]
    config = os.path.join(top, "walls.txt")
    touch(config, "\n".join(lines) + "\n")
    return src, qt, config


def run_check(config):
    return subprocess.run([sys.executable, CHECK, config], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, universal_newlines=True)


class CheckWallsTest(unittest.TestCase):
    def test_untouched_fixture_passes(self):
        with tempfile.TemporaryDirectory() as top:
            _, _, config = make_fixture(top)
            result = run_check(config)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_spellings(self):
        for name, target, line, fails, resolved in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as top:
                src, qt, config = make_fixture(top)
                path = os.path.join(src, target)
                # Behind two lines of the file's own, so the line number counts.
                touch(path, "#pragma once\n\n" + line.format(src=src, qt=qt) + "\n")
                result = run_check(config)
                if not fails:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    continue
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("%s:3: " % os.path.realpath(path), result.stderr)
                self.assertIn(" reaches ", result.stderr)
                self.assertRegex(result.stderr, r"reaches \S*%s:" % resolved)

    def test_installed_qt_widgets_header_by_rooted_path(self):
        # The spelling cmake/nowidgets cannot stop: the compiler opens the
        # installed header itself and never looks at the include path.
        headers = [os.path.join(d, "qwidget.h") for d in QT_DIRS
                   if os.path.isfile(os.path.join(d, "qwidget.h"))]
        if not headers:
            self.skipTest("no installed Qt Widgets header")
        with tempfile.TemporaryDirectory() as top:
            src, _, config = make_fixture(top)
            path = os.path.join(src, "LvZel", "records", "recordfile.cpp")
            touch(path, '#include "%s"\n' % headers[0])
            result = run_check(config)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("%s:1: " % os.path.realpath(path), result.stderr)
            self.assertIn(os.path.realpath(headers[0]), result.stderr)


if __name__ == "__main__":
    CHECK = sys.argv[1]
    QT_DIRS = [d for d in sys.argv[2:] if os.path.isdir(d)]
    unittest.main(argv=sys.argv[:1], verbosity=2)
