#!/usr/bin/env python3
"""Checks that includes point down the library stack.

shell -> browser / window_addons -> ui (ui_foundation + controls) -> task_runtime -> platform.
Inside ui, the lower part of ui_foundation (everything outside ui_foundation/window/) includes
neither controls/ nor the window host. X11 is included only in platform/; GTK, GDK and WebKit
only in the implementation files of browser/. tools/ and bench/ may include anything.
Prints each offending include and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RANK = {"platform": 0, "task_runtime": 1, "ui_foundation": 2, "controls": 2,
        "browser": 3, "window_addons": 3, "shell": 4}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
X11 = re.compile(r"^X11/")
TOOLKIT = re.compile(r"^(gtk|gdk|webkit2?|jsc|webkitgtk-web-process-extension|gtk-3\.0)/|^gdk/")


def folder_of(rel):
    return rel.split("/", 1)[0]


def problems_in(rel, text):
    src = folder_of(rel)
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        kind, target = m.groups()
        where = f"{rel}:{number}: {target}"
        if X11.match(target) and src != "platform":
            yield f"{where}: X11 outside platform/"
        if TOOLKIT.match(target) and not (src == "browser" and rel.endswith(".cc")):
            yield f"{where}: GTK/WebKit outside the browser layer's implementation files"
        if kind != '"':
            continue
        dst = folder_of(target)
        if dst not in RANK:
            continue
        if RANK[dst] > RANK[src] or (RANK[dst] == RANK[src] == 3 and dst != src):
            yield f"{where}: {src}/ may not include {dst}/"
        lower_ui = src == "ui_foundation" and not rel.startswith("ui_foundation/window/")
        if lower_ui and (dst == "controls" or target.startswith("ui_foundation/window/")):
            yield f"{where}: the lower part of ui_foundation/ may not include {target}"


def main():
    bad = []
    for folder in RANK:
        for dirpath, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in files:
                if not name.endswith((".h", ".cc")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, ROOT)
                with open(path, encoding="utf-8", errors="replace") as f:
                    bad.extend(problems_in(rel, f.read()))
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
