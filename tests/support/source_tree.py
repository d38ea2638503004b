"""What the source checks (include_layers.py, resource_ids.py) share: walking the tree's C/C++
files and planting a small tree for their self-tests."""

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


def main(argv, usage, check, self_test, passed):
    """The command line of a check: SOURCE_ROOT, or --self-test."""
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(usage)
        return 2
    problems = check(argv[1])
    if problems:
        print("\n".join(problems))
        return 1
    print(passed)
    return 0
