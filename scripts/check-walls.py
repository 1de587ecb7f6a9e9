#!/usr/bin/env python3
"""Checks the walls of the program's walled folders.

    check-walls.py CONFIG

CONFIG is the list the build writes (build/LvZel/walls.txt), one entry a
line, its fields separated by tabs:

    root     DIR              a folder an include may be spelt relative to
                              (the source root, LvZel/); the first one is
                              the project: a file below it is a project file
    include  DIR              an include folder of the project or of Qt
    wall     NAME FOLDER      a walled folder; the "sees" lines after it
    sees     PATH             name what it may include: a folder (with what
                              is below it) or a single file

Every file below a walled folder is read; each #include "..." or <...>, also
spelt "#  include" or with spaces inside, is resolved every way a compiler
could: as a rooted path, from the including file's folder, from each include
folder and from each root. Any resolution that lands on a project file the
wall does not let the folder see, or on a Qt Gui, Widgets or Print Support
header, fails the check with the file, the line and the resolved path. The
compiler finds only one of the resolutions; the check takes them all, so
that no spelling reaches past a wall whatever the include path of the day.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])\s*([^>"]*?)\s*[>"]')
# Qt's modules that draw or print: the walled layers show nothing.
FORBIDDEN_QT = ("QtGui", "QtWidgets", "QtPrintSupport")


class Wall:
    def __init__(self, name, folder):
        self.name = name
        self.folder = os.path.realpath(folder)
        self.sees = []


def read_config(path):
    roots, includes, walls = [], [], []
    with open(path, encoding="utf-8") as config:
        for number, line in enumerate(config, 1):
            line = line.rstrip("\n")
            if not line.strip():
                continue
            fields = line.split("\t")
            kind, values = fields[0], [v for v in fields[1:] if v]
            if kind == "root" and len(values) == 1:
                roots.append(values[0])
            elif kind == "include" and len(values) <= 1:
                includes.extend(values)  # an empty list of a target gives none
            elif kind == "wall" and len(values) == 2:
                walls.append(Wall(*values))
            elif kind == "sees" and len(values) == 1 and walls:
                walls[-1].sees.append(os.path.realpath(values[0]))
            else:
                raise SystemExit("%s:%d: cannot read %r" % (path, number, line))
    if not roots:
        raise SystemExit("%s: no root" % path)
    # Include folders may be named twice (two targets share them); the
    # order does not matter, every one is tried.
    seen, unique = set(), []
    for folder in includes:
        if folder not in seen:
            seen.add(folder)
            unique.append(folder)
    return roots, unique, walls


def below(path, folder):
    return path == folder or path.startswith(folder.rstrip(os.sep) + os.sep)


def resolutions(name, including_folder, includes, roots):
    """Every existing file the include name can stand for."""
    if os.path.isabs(name):
        candidates = [name]
    else:
        candidates = [os.path.join(including_folder, name)]
        candidates += [os.path.join(folder, name) for folder in includes]
        candidates += [os.path.join(root, name) for root in roots]
    found = []
    for candidate in candidates:
        if os.path.isfile(candidate):
            resolved = os.path.realpath(candidate)
            if resolved not in found:
                found.append(resolved)
    return found


def forbidden_qt(path):
    return any(part in FORBIDDEN_QT for part in path.split(os.sep)[:-1])


def check_wall(wall, project, includes, roots):
    faults = []
    for folder, _, names in sorted(os.walk(wall.folder)):
        for file_name in sorted(names):
            path = os.path.join(folder, file_name)
            with open(path, encoding="utf-8", errors="replace") as source:
                lines = source.readlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(2)
                for resolved in resolutions(name, folder, includes, roots):
                    if below(resolved, project):
                        if any(below(resolved, seen) for seen in wall.sees):
                            continue
                        why = "outside what %s sees" % wall.name
                    elif forbidden_qt(resolved):
                        why = "a Qt Gui, Widgets or Print Support header"
                    else:
                        continue
                    faults.append("%s:%d: #include %s%s%s reaches %s: %s" % (
                        path, number, match.group(1), name,
                        '"' if match.group(1) == '"' else ">", resolved, why))
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    roots, includes, walls = read_config(argv[1])
    project = os.path.realpath(roots[0])
    faults = []
    for wall in walls:
        if not os.path.isdir(wall.folder):
            faults.append("%s: walled folder %s is missing" % (wall.name, wall.folder))
            continue
        faults.extend(check_wall(wall, project, includes, roots))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("check-walls: %d include(s) reach past a wall" % len(faults), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
