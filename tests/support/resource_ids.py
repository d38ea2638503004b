#!/usr/bin/env python3
"""Keeps resource numbers behind their names.

Every string, bitmap, control and sound number is named once in res/ (Str::, Bmp::, Ctl::,
Snd::). This reads every C/C++ file outside tests/ and fails where a function that takes such a
number is handed a bare integer literal instead of the name (LoadString(261) rather than
Str::CantReadCodeFile).
Each failure names the call as file:line.

Usage: resource_ids.py SOURCE_ROOT     (exit 0 when every resource number is named, 1 otherwise)
       resource_ids.py --self-test     (checks that bare numbers are caught and names pass)
"""

import os
import re
import sys

from source_tree import check_planted, main, self_test_verdict, source_files

# Tests may assert on the numbers a user sees; the program itself uses the names.
SKIPPED_FOLDERS = ("tests",)

# Function -> the positions (from 0) of its arguments that take a resource number; None: all.
RESOURCE_ARGUMENTS = {
    "LoadString": None,
    "TooltipText": None,
    "ShowMessageId": (0,),
    "ShowUsbFailure": (0,),
    "SendMailWithAttachments": (1,),
    "UpgradeNotice": (1,),
    "AddToolTip": (1,),
    "Skin::Bitmap": (0,),
    "Skin::Drawn": (0,),
    "MakeButton": (0, 1, 2, 3, 5),
    "SetBitmaps": None,
    "SetToolTips": None,
    "LoadBitmaps": None,
    "CSkinButton": (1,),
    "CSkinScrollBar": (1,),
    "CCheckedList": (2,),
    "CodesListPair": (2, 3),
    "Button": (0,),
    "StartWorker": (1,),
    "StartCartWriteWithText": (0,),
    "BeginWorker": (0,),
    "DeleteCheatsQuestion": (0,),
    "Picture": (0,),
    "PlaySound": (1,),
    "SoundResource": (0,),
}

CALL = re.compile(
    r"(?<![\w:])(Skin::Bitmap|Skin::Drawn|"
    + "|".join(n for n in RESOURCE_ARGUMENTS if "::" not in n)
    + r")\s*\("
)
INTEGER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+)[uUlL]*(?![\w.])")
DEFAULT_ARGUMENT = re.compile(r"(?<![=!<>])=(?!=)")
# Numbers that index a table or are compared with are not resource numbers.
SUBSCRIPT = re.compile(r"\[[^\[\]]*\]")
COMPARED = re.compile(r"(?:[\w.]+\s*)?(?:==|!=|<=|>=|<|(?<!-)>)\s*[\w.]+")


def blank_comments_and_strings(text):
    """The text with comments, string and character literals blanked, lines kept in place."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def blank(match):
    return " " * len(match.group(0))


def split_arguments(text, start):
    """The top-level arguments of the call whose "(" is at start, with their offsets."""
    depth, args, begin = 0, [], start + 1
    for i in range(start, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append((begin, text[begin:i]))
                return args
        elif c == "," and depth == 1:
            args.append((begin, text[begin:i]))
            begin = i + 1
    return args


def check_text(rel, text):
    problems = []
    code = blank_comments_and_strings(text)
    for m in CALL.finditer(code):
        positions = RESOURCE_ARGUMENTS[m.group(1)]
        for index, (offset, arg) in enumerate(split_arguments(code, m.end() - 1)):
            if positions is not None and index not in positions:
                continue
            if DEFAULT_ARGUMENT.search(arg):
                continue  # a declaration's default argument, not a call
            number = INTEGER.search(COMPARED.sub(blank, SUBSCRIPT.sub(blank, arg)))
            if number:
                line = code.count("\n", 0, offset + number.start()) + 1
                shown = text.splitlines()[line - 1].strip()
                problems.append(
                    f"{rel}:{line}: bare resource number {number.group(0)} "
                    f"passed to {m.group(1)}: {shown}"
                )
    return problems


def check(root):
    problems = []
    for rel in source_files(root, SKIPPED_FOLDERS):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            problems.extend(check_text(rel, f.read()))
    return problems


def self_test():
    files = {
        "codes/Bare.cpp": (
            "void F() {\n"
            "    ShowMessage(FormatText(LoadString(261).c_str(), path));\n"
            "    MakeButton(Ctl::Close, Bmp::CloseNormal, 217,\n"
            "               Bmp::ClosePressed, {703, 18, 19, 19}, Str::CloseTip, nullptr);\n"
            "    p.drawPixmap(0, 0, Skin::Bitmap(flag ? Bmp::A : 0x10));\n"
            "    list->LoadBitmaps(Bmp::Ground, Bmp::Track, 251);\n"
            "}\n"
        ),
        "codes/Named.cpp": (
            "// LoadString(261) in a comment is no call.\n"
            "CSkinButton(QWidget* parent = nullptr, int id = 0);\n"
            "void G() {\n"
            '    ShowMessage("LoadString(5)", MB_OK);\n'
            "    ShowMessageId(Str::NotACodeFile, MB_ICONEXCLAMATION);\n"
            "    MakeButton(Ctl::Close, Bmp::CloseNormal, Bmp::CloseHover, Bmp::ClosePressed,\n"
            "               {703, 18, 19, 19}, Str::CloseTip, nullptr);\n"
            "    Skin::Bitmap(view == 2 ? Bmp::SavesLower : Bmp::CodesLower);\n"
            "    button->SetBitmaps(look.bitmaps[0], look.bitmaps[1], look.bitmaps[2]);\n"
            "}\n"
        ),
        "tests/Asserts.cpp": "EXPECT_EQ(LoadString(261), text);\n",
    }
    problems = check_planted(files, check)
    expected = [
        "codes/Bare.cpp:2: bare resource number 261 passed to LoadString",
        "codes/Bare.cpp:3: bare resource number 217 passed to MakeButton",
        "codes/Bare.cpp:5: bare resource number 0x10 passed to Skin::Bitmap",
        "codes/Bare.cpp:6: bare resource number 251 passed to LoadBitmaps",
    ]
    missing = [e for e in expected if not any(p.startswith(e) for p in problems)]
    return self_test_verdict(problems, missing, len(problems) != len(expected))


if __name__ == "__main__":
    sys.exit(
        main(
            sys.argv,
            __doc__,
            check,
            self_test,
            "resource numbers are named: no bare number passed to a resource function",
        )
    )
