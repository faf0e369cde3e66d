#!/usr/bin/env python3
"""Checks the folders' layers: every `#include "folder/..."` of the project's
sources names the including file's own folder or one below it, in the order

    platform < cloud < engine < cloudwin < browser < app

(tests/ and bench/ stand above all and may include anything). With a list of
the Qt-free core's sources, it also checks that none of them, nor a project
header they include, includes a Qt header.

Usage: check_layers.py SOURCE_ROOT [CORE_SOURCES_LIST]
Prints one line per fault (file:line: what) and exits 1 when there is any.
"""

import os
import re
import sys

LAYERS = ["platform", "cloud", "engine", "cloudwin", "browser", "app"]
ANYTHING = {"tests", "bench"}
SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc")

PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
# Qt's headers: <QWidget>, <QtCore/qglobal.h>, <qglobal.h> ...
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/.*|q\w+\.h)$")


def includes(path):
    """(line number, kind, name) of each include of `path`."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = PROJECT_INCLUDE.match(line)
                if m:
                    yield number, "project", m.group(1)
                    continue
                m = SYSTEM_INCLUDE.match(line)
                if m:
                    yield number, "system", m.group(1)
    except OSError as e:
        print(f"{path}: cannot read: {e}")


def layer_faults(root):
    faults = []
    rank = {name: i for i, name in enumerate(LAYERS)}
    for top in LAYERS + sorted(ANYTHING):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                for number, kind, target in includes(path):
                    if kind != "project" or "/" not in target:
                        continue
                    below = target.split("/", 1)[0]
                    if top in ANYTHING or below == top:
                        continue
                    if below in ANYTHING:
                        faults.append(f"{rel}:{number}: includes {target}, from {below}/, "
                                      f"which only tests and benchmarks may use")
                    elif below in rank and rank[below] > rank[top]:
                        faults.append(f"{rel}:{number}: includes {target}: {below}/ stands "
                                      f"above {top}/ (order: {' < '.join(LAYERS)})")
    return faults


def qt_faults(root, core_list):
    with open(core_list, encoding="utf-8") as f:
        sources = [line.strip() for line in f if line.strip()]
    faults = []
    seen = set()
    pending = []
    for s in sources:
        path = s if os.path.isabs(s) else os.path.join(root, s)
        if path.endswith(SOURCE_EXTENSIONS):
            pending.append((os.path.normpath(path), None))
    while pending:
        path, via = pending.pop()
        if path in seen:
            continue
        seen.add(path)
        rel = os.path.relpath(path, root)
        for number, kind, target in includes(path):
            if kind == "system" and QT_HEADER.match(target):
                how = f" (reached from {via})" if via else ""
                faults.append(f"{rel}:{number}: the Qt-free core includes <{target}>{how}")
            elif kind == "project":
                header = os.path.normpath(os.path.join(root, target))
                if not os.path.isfile(header):
                    header = os.path.normpath(os.path.join(os.path.dirname(path), target))
                if os.path.isfile(header):
                    pending.append((header, via or rel))
    return faults


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__)
        return 2
    root = os.path.abspath(argv[1])
    faults = layer_faults(root)
    if len(argv) == 3:
        faults += qt_faults(root, argv[2])
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers")
        return 1
    print("layers kept: " + " < ".join(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
