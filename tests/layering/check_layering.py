#!/usr/bin/env python3
"""Checks the include arrows between the folders of src/.

Every `#include "folder/..."` of a file under src/ is an arrow from the
file's folder to the included one.  A folder is a subsystem's core
(`search`) or its windows (`search/ui`).  Arrows run down only:

  app  ->  windows (ui folders)  ->  core of any subsystem  ->  records  ->  platform

The table below is the one place that says which folder may include which;
it lists exactly the arrows the code uses, so that it tells the truth about
the program.  The check reports

  - an include the table does not allow;
  - an arrow of the table that no file uses any more (drop it from the table);
  - a core file (outside any ui/ folder) that includes a ui/ header or a Qt
    Widgets header, so that logic cannot reach a widget;
  - a file outside app/ that includes app/ (the application is on top);
  - any circle of includes between folders, in the code or in the table.

Usage: check_layering.py SRC_DIR [QT_WIDGETS_INCLUDE_DIR]
       check_layering.py --used SRC_DIR   (prints the arrows the code uses, as table rows)
       check_layering.py --self-test
Prints each problem as "file:line: reason" (or "layering: reason") and exits
1 when there is one.
"""
import os
import re
import sys
import tempfile

# Folder -> the other folders its files include.  A folder may always include
# itself.  Ordered from the ground floor up.
ALLOWED = {
    "platform":          set(),
    "records":           {"platform"},
    "aids":              {"platform", "records"},
    "localdb":           {"platform", "records"},
    "query":             {"platform", "records"},
    "config":            {"platform", "records"},
    "submission":        {"platform", "records", "aids", "editor", "validation", "config", "query", "search"},
    "validation":        {"platform", "records", "config"},
    "search":            {"platform", "records", "query", "config"},
    "update":            {"platform", "records", "config", "search"},
    "editor":            {"platform", "records", "aids"},
    # The authority editor's core, on the record grid model of the editor;
    # its upload runs the submission's upload conversation over the Z39.50
    # client of search.
    "authority":         {"platform", "records", "editor", "search", "submission"},
    "searchwindow":      {"platform", "records", "config", "query", "search", "localdb"},
    "editorwindow":      {"platform", "records", "aids", "editor", "validation", "localdb"},
    "seed":              {"platform", "records", "aids", "localdb"},
    # The cataloguing aids that write into the editor's grid model.
    "editoraids":        {"platform", "records", "query", "aids", "editor"},
    "shell":             {"platform", "config", "localdb", "update"},
    # Windows and dialogs, from the frame's own folder up.  shell/ui is the
    # frame: MdiChildForm, the frame access and the openers' interface sit
    # there, below every subsystem's windows.
    "platform/ui":       {"platform"},
    "editor/ui":         {"platform", "platform/ui"},
    "submission/ui":     {"platform", "platform/ui", "shell/ui", "editorwindow/ui"},
    "config/ui":         {"platform", "platform/ui"},
    "validation/ui":     {"platform", "platform/ui"},
    "aids/ui":           {"platform", "platform/ui", "editor/ui"},
    "shell/ui":          {"platform", "platform/ui", "config/ui", "editor/ui"},
    "query/ui":          {"platform", "platform/ui", "shell/ui"},
    "search/ui":         {"query/ui"},
    "authority/ui":      {"platform", "config/ui", "editor/ui", "shell/ui", "aids/ui", "editorwindow/ui",
                          "submission/ui"},
    "localdb/ui":        {"platform", "platform/ui", "config/ui", "submission/ui"},
    "editorwindow/ui":   {"platform", "platform/ui", "config/ui", "editor/ui", "shell/ui"},
    "searchwindow/ui":   {"platform", "platform/ui", "config/ui", "editorwindow/ui", "localdb/ui", "query/ui",
                          "search/ui", "shell/ui"},
    "editoraids/ui":     {"platform", "shell/ui", "aids/ui", "searchwindow/ui"},
    "update/ui":         {"platform", "platform/ui"},
    # The application on top.
    "app":               set(),
}
# Folders whose arrows to core folders are not listed one by one: a window
# may use the core of any subsystem.  Their arrows to other ui folders, to
# platform and among the core folders are listed like any other.
UI_MAY_USE_ANY_CORE = True
# The application may include anything.
APP = "app"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def widgets_headers(qt_dir):
    names = set()
    if qt_dir and os.path.isdir(qt_dir):
        names = {n for n in os.listdir(qt_dir)}
    return names


def folder_of(parts):
    """The folder of a path split at '/' (file name last): 'search' or
    'search/ui'."""
    top = parts[0]
    return top + "/ui" if "ui" in parts[1:-1] else top


def is_ui(folder):
    return folder.endswith("/ui")


def listed(folder, target):
    """Whether an arrow folder -> target must appear in the table: arrows
    from a window folder to a subsystem's core other than platform are
    free."""
    if folder == APP:
        return False
    if UI_MAY_USE_ANY_CORE and is_ui(folder) and not is_ui(target) and target != "platform":
        return False
    return True


def find_cycles(graph):
    """The strongly connected components of more than one node (or a node
    with an arrow to itself), each as a sorted list, by Tarjan's method."""
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1 or v in graph.get(v, ()):
                out.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def check(src, widget_names, allowed=None, arrows=None):
    allowed = ALLOWED if allowed is None else allowed
    problems = []
    used = {}  # (folder, target) -> first "file:line"
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".c", ".hpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            parts = rel.split("/")
            if len(parts) < 2:
                continue
            folder = folder_of(parts)
            if folder not in allowed:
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
                        if not is_ui(folder) and folder != APP and (
                                top == "QtWidgets" or ("/" not in target and target in widget_names)):
                            problems.append(f"{where}: core file includes the widget header <{target}>")
                        continue
                    tparts = target.split("/")
                    if len(tparts) < 2:
                        continue  # a file beside this one
                    tfolder = folder_of(tparts)
                    if tfolder == folder:
                        continue
                    if tfolder == APP:
                        problems.append(f"{where}: only the application includes app/ (\"{target}\")")
                        continue
                    if is_ui(tfolder) and not is_ui(folder) and folder != APP:
                        problems.append(f"{where}: core file includes the window header \"{target}\"")
                        continue
                    used.setdefault((folder, tfolder), where)
                    if listed(folder, tfolder) and tfolder not in allowed.get(folder, set()):
                        problems.append(f"{where}: {folder}/ may not include {tfolder}/ (\"{target}\")")

    if arrows is not None:
        arrows.update(used)
    # Arrows of the table that no file uses.
    for folder in sorted(allowed):
        for target in sorted(allowed[folder]):
            if (folder, target) not in used:
                problems.append(f"layering: the table lets {folder}/ include {target}/, which no file does")

    # Circles in the code and in the table.
    code_graph = {}
    for (a, b) in used:
        code_graph.setdefault(a, set()).add(b)
    for comp in find_cycles(code_graph):
        problems.append("layering: folders include each other in a circle: " + " <-> ".join(comp))
    table_graph = {a: set(b) for a, b in allowed.items()}
    for comp in find_cycles(table_graph):
        problems.append("layering: the table lets folders include each other in a circle: " + " <-> ".join(comp))
    return problems


def self_test():
    """Plants one wrong arrow of each kind in a small tree and expects each
    to be reported, and nothing else."""
    table = {
        "platform": set(),
        "records": {"platform"},
        "search": {"platform", "records"},
        "query": {"platform", "records"},
        "config": {"platform"},
        "platform/ui": {"platform"},
        "shell/ui": {"platform", "platform/ui"},
        "search/ui": {"platform", "shell/ui"},
        "query/ui": {"platform"},
        "app": set(),
    }
    files = {
        "platform/a.h": '#include "platform/b.h"\n#include "records/r.h"\n',
        "platform/b.h": '',
        "platform/ui/p.h": '#include "platform/a.h"\n',
        "records/r.h": '#include "platform/a.h"\n#include "search/s.h"\n',
        "search/s.cpp": '#include "records/r.h"\n#include "query/q.h"\n#include <QWidget>\n#include <QString>\n'
                        '#include "platform/a.h"\n',
        "query/q.h": '#include "records/r.h"\n#include "platform/a.h"\n',
        "search/ui/w.cpp": '#include "search/s.h"\n#include "shell/ui/f.h"\n#include <QWidget>\n'
                           '#include "platform/a.h"\n',
        # A circle between two window folders: shell/ui -> search/ui is not
        # in the table, search/ui -> shell/ui is.
        "shell/ui/f.h": '#include "search/ui/w.h"\n#include "platform/ui/p.h"\n#include "platform/a.h"\n',
        "query/ui/d.cpp": '#include "app/a.h"\n',
        "config/c.cpp": '#include "config/ui/d.h"\n#include <QtWidgets/QDialog>\n',
        "newthing/n.cpp": '#include "platform/a.h"\n',
        "app/main.cpp": '#include "shell/ui/f.h"\n#include <QWidget>\n',
    }
    expected = {
        "platform/a.h:2: platform/ may not include records/ (\"records/r.h\")",
        "records/r.h:2: records/ may not include search/ (\"search/s.h\")",
        "search/s.cpp:2: search/ may not include query/ (\"query/q.h\")",
        "search/s.cpp:3: core file includes the widget header <QWidget>",
        "shell/ui/f.h:1: shell/ui/ may not include search/ui/ (\"search/ui/w.h\")",
        "query/ui/d.cpp:1: only the application includes app/ (\"app/a.h\")",
        "config/c.cpp:1: core file includes the window header \"config/ui/d.h\"",
        "config/c.cpp:2: core file includes the widget header <QtWidgets/QDialog>",
        "newthing/n.cpp:1: folder 'newthing' has no row in the layering table",
        "layering: the table lets config/ include platform/, which no file does",
        "layering: the table lets query/ui/ include platform/, which no file does",
        "layering: folders include each other in a circle: platform <-> query <-> records <-> search",
        "layering: folders include each other in a circle: search/ui <-> shell/ui",
    }
    with tempfile.TemporaryDirectory() as tmp:
        for rel, text in files.items():
            path = os.path.join(tmp, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        found = set(check(tmp, {"QWidget", "QDialog"}, table))
        # A circle in the table itself.
        circular = dict(table)
        circular["platform"] = {"records"}
        table_found = [p for p in check(tmp, {"QWidget", "QDialog"}, circular) if "the table lets folders" in p]
    missing, extra = expected - found, found - expected
    for m in sorted(missing):
        print("not reported:", m)
    for e in sorted(extra):
        print("reported wrongly:", e)
    if table_found != ["layering: the table lets folders include each other in a circle: platform <-> records"]:
        print("circle in the table reported as:", table_found)
        return 1
    return 0 if not missing and not extra else 1


def main(argv):
    if len(argv) >= 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) >= 3 and argv[1] == "--used":
        arrows = {}
        check(argv[2], set(), arrows=arrows)
        rows = {}
        for (a, b) in arrows:
            if listed(a, b):
                rows.setdefault(a, set()).add(b)
        for a in sorted(rows):
            print(f'    "{a}": {sorted(rows[a])},')
        return 0
    if len(argv) < 2:
        print(__doc__)
        return 2
    problems = check(argv[1], widgets_headers(argv[2] if len(argv) > 2 else None))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s) with the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
