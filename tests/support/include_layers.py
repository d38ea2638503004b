#!/usr/bin/env python3
"""Keeps the source folders in layers.

Reads every #include of every C/C++ file under the source tree and fails when
- a file includes a header of a folder drawn above its own or beside it (the ranks are the
  table in layers.txt beside this script; a folder is a file's directory, so codes and
  codes/gui are two folders; quoted includes name their header from the tree's root),
- a folder with sources has no rank in the table,
- the folders include each other in a cycle,
- a file outside a gui/ folder includes Qt (<Q...> or <qt...>), or
- a file outside a gui/ folder includes a header from a gui/ folder (the GUI calls the core,
  never the other way).
Each failure names the offending includes as file:line.

Usage: include_layers.py SOURCE_ROOT     (exit 0 when the layers hold, 1 otherwise, 2 when
                                         SOURCE_ROOT is not a source tree or an option is wrong)
       include_layers.py --self-test     (plants each kind of fault and checks it is caught)
"""

import os
import re
import sys

from source_tree import (
    check_planted,
    command_line_problems,
    main,
    self_test_verdict,
    source_files,
)

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QT = re.compile(r"^\s*#\s*include\s*<(Q|qt)")
SHOWN_PER_STEP = 3
LAYERS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layers.txt")


def read_ranks(path=LAYERS_FILE):
    """The layer table: folder -> rank."""
    ranks = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                for folder in words[1:]:
                    ranks[folder] = int(words[0])
    return ranks


def ranked_folder(folder, ranks):
    """The nearest folder at or above this one that the table names, or None."""
    while folder not in ranks:
        if not folder:
            return None
        folder = os.path.dirname(folder)
    return folder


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


def layer_problems(edges, ranks):
    problems = []
    for (a, b), wheres in sorted(edges.items()):
        ra, rb = ranked_folder(a, ranks), ranked_folder(b, ranks)
        for folder, ranked in ((a, ra), (b, rb)):
            if ranked is None:
                problems.append(f"folder {folder or '.'} has no rank in layers.txt: {wheres[0]}")
        if ra is None or rb is None or ra == rb:
            continue
        if ranks[rb] > ranks[ra]:
            kind = f"includes upwards ({ra} is rank {ranks[ra]}, {rb} is rank {ranks[rb]})"
        elif ranks[rb] == ranks[ra]:
            kind = f"includes sideways ({ra} and {rb} are both rank {ranks[ra]})"
        else:
            continue
        for where in wheres[:SHOWN_PER_STEP]:
            problems.append(f"{a} {kind}: {where}")
    return problems


def check(root, ranks=None):
    edges, problems = read_includes(root)
    problems += layer_problems(edges, read_ranks() if ranks is None else ranks)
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


SELF_TEST_RANKS = {"low": 0, "side": 1, "beside": 1, "high": 2, "high/gui": 3}


def self_test():
    files = {
        "low/Low.h": '#include "high/High.h"\n',
        "high/High.h": '#include "low/Low.h"\n#include <vector>\n',
        "high/gui/Page.h": '#include <QWidget>\n#include "high/High.h"\n',
        "low/Stray.cpp": "#include <QString>\n",
        "side/Side.h": '#include "high/gui/Page.h"\n#include "beside/Beside.h"\n',
        "beside/Beside.h": '#include "low/Low.h"\n',
        "lost/Lost.h": '#include "low/Low.h"\n',
    }
    problems = check_planted(files, lambda root: check(root, SELF_TEST_RANKS))
    expected = [
        "folders include each other in a cycle: high -> low -> high",
        "low/Stray.cpp:1: #include <QString>",
        "side/Side.h:1: #include \"high/gui/Page.h\"",
        "low includes upwards (low is rank 0, high is rank 2): low/Low.h:1",
        "side includes sideways (side and beside are both rank 1): side/Side.h:2",
        "folder lost has no rank in layers.txt",
    ]
    missing = [e for e in expected if not any(e in p for p in problems)]
    missing += command_line_problems(__doc__, check, self_test)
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
            "include layers hold: every include goes down the ranks of layers.txt, Qt only under gui/",
        )
    )
