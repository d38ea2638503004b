#!/usr/bin/env python3
"""Keeps the source folders in layers.

Reads every #include of every C/C++ file under the source tree and fails when
- the folders include each other in a cycle (a folder is a file's directory, so codes and
  codes/gui are two folders; quoted includes name their header from the tree's root),
- a file outside a gui/ folder includes Qt (<Q...> or <qt...>), or
- a file outside a gui/ folder includes a header from a gui/ folder (the GUI calls the core,
  never the other way).
Each failure names the offending includes as file:line.

Usage: include_layers.py SOURCE_ROOT     (exit 0 when the layers hold, 1 otherwise)
       include_layers.py --self-test     (checks that a cycle and a stray Qt include are caught)
"""

import os
import re
import sys

from source_tree import check_planted, main, self_test_verdict, source_files

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QT = re.compile(r"^\s*#\s*include\s*<(Q|qt)")
SHOWN_PER_STEP = 3


def is_gui(folder):
    return "gui" in folder.split("/")


def read_includes(root):
    """Returns (edges, problems): edges maps (from folder, to folder) to its includes."""
    edges = {}
    problems = []
    for rel in source_files(root):
        folder = os.path.dirname(rel)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                where = f"{rel}:{number}: {line.strip()}"
                if QT.match(line) and not is_gui(folder):
                    problems.append(f"Qt include outside a gui/ folder: {where}")
                m = QUOTED.match(line)
                if not m:
                    continue
                target = os.path.dirname(m.group(1))
                if not target or not os.path.isdir(os.path.join(root, target)):
                    continue
                if is_gui(target) and not is_gui(folder):
                    problems.append(f"gui/ header included outside a gui/ folder: {where}")
                if target != folder:
                    edges.setdefault((folder, target), []).append(where)
    return edges, problems


def cycles(edges):
    """One cycle (list of folders, first repeated last) for each strongly connected group."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, []).append(b)
        graph.setdefault(b, [])
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def connect(v):  # Tarjan's algorithm; the folder graph is small, recursion is fine.
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                connect(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.add(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(group)

    for v in sorted(graph):
        if v not in index:
            connect(v)

    found = []
    for group in groups:
        # The shortest way back to the group's first folder, breadth first inside the group.
        start = min(group)
        came_from = {start: None}
        queue = [start]
        path = None
        while queue and path is None:
            v = queue.pop(0)
            for w in sorted(graph[v]):
                if w == start:
                    path = [w]
                    while v is not None:
                        path.append(v)
                        v = came_from[v]
                    break
                if w in group and w not in came_from:
                    came_from[w] = v
                    queue.append(w)
        found.append(list(reversed(path)))
    return found


def check(root):
    edges, problems = read_includes(root)
    for cycle in cycles(edges):
        problems.append("folders include each other in a cycle: " + " -> ".join(cycle))
        # A few includes per step; the step with the fewest is usually the one that is new.
        for a, b in zip(cycle, cycle[1:]):
            for where in edges[(a, b)][:SHOWN_PER_STEP]:
                problems.append(f"    {a} -> {b}: {where}")
            if len(edges[(a, b)]) > SHOWN_PER_STEP:
                more = len(edges[(a, b)]) - SHOWN_PER_STEP
                problems.append(f"    {a} -> {b}: ... and {more} more")
    return problems


def self_test():
    files = {
        "low/Low.h": '#include "high/High.h"\n',
        "high/High.h": '#include "low/Low.h"\n#include <vector>\n',
        "high/gui/Page.h": '#include <QWidget>\n#include "high/High.h"\n',
        "low/Stray.cpp": "#include <QString>\n",
        "side/Side.h": '#include "high/gui/Page.h"\n',
    }
    problems = check_planted(files, check)
    expected = [
        "folders include each other in a cycle: high -> low -> high",
        "low/Stray.cpp:1: #include <QString>",
        "side/Side.h:1: #include \"high/gui/Page.h\"",
    ]
    missing = [e for e in expected if not any(e in p for p in problems)]
    return self_test_verdict(
        problems, missing, any("high/gui/Page.h:1" in p for p in problems)
    )


if __name__ == "__main__":
    sys.exit(
        main(
            sys.argv,
            __doc__,
            check,
            self_test,
            "include layers hold: no folder cycle, Qt only under gui/",
        )
    )
