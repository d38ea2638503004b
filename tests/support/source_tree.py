"""What the source checks (include_layers.py, resource_ids.py) share: walking the tree's C/C++
files and planting a small tree for their self-tests."""

import contextlib
import io
import os
import tempfile

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")


def source_files(root, skipped_top_folders=()):
    """Every C/C++ file below root as a path relative to it, "/"-separated, in sorted order."""
    for here, dirs, files in os.walk(root):
        # Hidden folders (.git, caches) and build trees are not sources.
        dirs[:] = sorted(
            d
            for d in dirs
            if not d.startswith(".")
            and not (here == root and d in skipped_top_folders)
            and not os.path.exists(os.path.join(here, d, "CMakeCache.txt"))
        )
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(here, name)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def check_planted(files, check):
    """Writes the files (relative path -> text) into a fresh folder and runs check on it."""
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        return check(root)


def self_test_verdict(problems, missing, unexpected):
    """Prints what a self-test found and passes it when nothing expected is missing."""
    print("\n".join(problems))
    if missing or unexpected:
        print("self-test failed; missing:", missing)
        return 1
    print("self-test passed")
    return 0


def root_problem(root):
    """Why root is not a source tree to check, or None: a wrong path must not pass as clean."""
    if not os.path.isdir(root):
        return f"{root}: no such folder"
    if not os.path.isfile(os.path.join(root, "CMakeLists.txt")):
        return f"{root}: not the source tree (no CMakeLists.txt)"
    if next(source_files(root), None) is None:
        return f"{root}: holds no C/C++ sources"
    return None


def main(argv, usage, check, self_test, passed):
    """The command line of a check: SOURCE_ROOT, --self-test or --help."""
    args = argv[1:]
    if args == ["--help"]:
        print(usage)
        return 0
    if args == ["--self-test"]:
        return self_test()
    if len(args) != 1 or args[0].startswith("-"):
        wrong = next((a for a in args if a.startswith("-")), None)
        print(f"unknown option {wrong}" if wrong else "one SOURCE_ROOT is needed")
        print(usage)
        return 2
    problem = root_problem(args[0])
    if problem:
        print(problem)
        return 2
    problems = check(args[0])
    if problems:
        print("\n".join(problems))
        return 1
    print(passed)
    return 0


def command_line_problems(usage, check, self_test):
    """What the command line gets wrong among a bad root, a missing one and unknown options."""
    problems = []
    with tempfile.TemporaryDirectory() as empty:
        cases = (
            (["--frobnicate"], 2),
            ([], 2),
            ([os.path.join(empty, "missing")], 2),
            ([empty], 2),
            (["--help"], 0),
        )
        for args, status in cases:
            with contextlib.redirect_stdout(io.StringIO()):
                got = main(["check"] + args, usage, check, self_test, "")
            if got != status:
                problems.append(f"command line {args}: exit {got}, expected {status}")
    return problems
