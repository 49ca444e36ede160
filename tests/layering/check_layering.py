#!/usr/bin/env python3
"""Checks the include arrows between the folders of src/.

Every `#include "folder/..."` of a file under src/ is an arrow from the
file's folder to the included one.  Arrows run down only:

  ui folders  ->  core of any subsystem  ->  records  ->  platform

The table below is the one place that says which core folder may include
which.  A file outside any ui/ folder (core) never includes a ui/ header nor
a Qt Widgets header, so that logic cannot reach a widget.

Usage: check_layering.py SRC_DIR [QT_WIDGETS_INCLUDE_DIR]
       check_layering.py --self-test
Prints each wrong arrow as "file:line: reason" and exits 1 when there is one.
"""
import os
import re
import sys
import tempfile

# Core folder -> the other core folders its files may include.  A folder may
# always include itself.  Keep the list ordered from the ground floor up.
ALLOWED = {
    "platform":     set(),
    "records":      {"platform"},
    "aids":         {"platform", "records"},
    "localdb":      {"platform", "records"},
    "query":        {"platform", "records"},
    "config":       {"platform", "records"},
    "validation":   {"platform", "records", "config", "aids"},
    "search":       {"platform", "records", "query", "config"},
    "editor":       {"platform", "records", "config", "aids", "validation", "localdb"},
    # The cataloguing aids that write into the editor's grid model.
    "editoraids":   {"platform", "records", "query", "aids", "editor"},
    "update":       {"platform", "records", "config", "search"},
    "submission":   {"platform", "records", "config", "aids", "search", "validation", "editor", "localdb"},
    "searchwindow": {"platform", "records", "config", "query", "search", "localdb", "editor"},
    "editorwindow": {"platform", "records", "config", "aids", "editor", "validation", "localdb", "submission"},
    "authority":    {"platform", "records", "config", "aids", "editor", "validation", "search"},
    "seed":         {"platform", "records", "aids", "localdb", "config"},
    # The application itself: start-up, frame, login, program end.
    "shell":        {"platform", "records", "aids", "localdb", "query", "config", "validation", "search",
                     "editor", "update", "submission", "searchwindow", "editorwindow", "authority"},
}
# The program's main() may include anything.
UNCHECKED = {"app"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def widgets_headers(qt_dir):
    names = set()
    if qt_dir and os.path.isdir(qt_dir):
        names = {n for n in os.listdir(qt_dir)}
    return names


def check(src, widget_names):
    problems = []
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".c", ".hpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            parts = rel.split("/")
            if len(parts) < 2 or parts[0] in UNCHECKED:
                continue
            folder = parts[0]
            is_ui = "ui" in parts[1:-1]
            if folder not in ALLOWED:
                problems.append(f"{rel}:1: folder '{folder}' has no row in the layering table")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = f"{rel}:{number}"
                    if kind == "<":
                        top = target.split("/")[0]
                        if not is_ui and (top == "QtWidgets" or ("/" not in target and target in widget_names)):
                            problems.append(f"{where}: core file includes the widget header <{target}>")
                        continue
                    tparts = target.split("/")
                    if len(tparts) < 2:
                        continue  # a file beside this one
                    tfolder = tparts[0]
                    t_is_ui = "ui" in tparts[1:-1]
                    if t_is_ui and not is_ui:
                        problems.append(f"{where}: core file includes the window header \"{target}\"")
                        continue
                    if is_ui:
                        continue  # windows may use any core folder and any other window
                    if tfolder != folder and tfolder not in ALLOWED[folder]:
                        problems.append(f"{where}: {folder}/ may not include {tfolder}/ (\"{target}\")")
    return problems


def self_test():
    """Plants one wrong arrow of each kind in a small tree and expects each
    to be reported, and nothing else."""
    files = {
        "platform/a.h": '#include "platform/b.h"\n#include "records/r.h"\n',
        "records/r.h": '#include "platform/a.h"\n#include "search/s.h"\n',
        "search/s.cpp": '#include "records/r.h"\n#include "query/q.h"\n#include <QWidget>\n#include <QString>\n',
        "search/ui/w.cpp": '#include "search/s.h"\n#include "shell/ui/f.h"\n#include <QWidget>\n',
        "config/c.cpp": '#include "config/ui/d.h"\n#include <QtWidgets/QDialog>\n',
        "newthing/n.cpp": '#include "platform/a.h"\n',
        "app/main.cpp": '#include "shell/ui/f.h"\n',
    }
    expected = {
        "platform/a.h:2: platform/ may not include records/ (\"records/r.h\")",
        "records/r.h:2: records/ may not include search/ (\"search/s.h\")",
        "search/s.cpp:3: core file includes the widget header <QWidget>",
        "config/c.cpp:1: core file includes the window header \"config/ui/d.h\"",
        "config/c.cpp:2: core file includes the widget header <QtWidgets/QDialog>",
        "newthing/n.cpp:1: folder 'newthing' has no row in the layering table",
    }
    with tempfile.TemporaryDirectory() as tmp:
        for rel, text in files.items():
            path = os.path.join(tmp, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        found = set(check(tmp, {"QWidget", "QDialog"}))
    missing, extra = expected - found, found - expected
    for m in sorted(missing):
        print("not reported:", m)
    for e in sorted(extra):
        print("reported wrongly:", e)
    return 0 if not missing and not extra else 1


def main(argv):
    if len(argv) >= 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) < 2:
        print(__doc__)
        return 2
    problems = check(argv[1], widgets_headers(argv[2] if len(argv) > 2 else None))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) run against the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
