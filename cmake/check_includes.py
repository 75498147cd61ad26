#!/usr/bin/env python3
"""Holds every `#include "..."` of the program's libraries to the table of layers.

Usage: check_includes.py SOURCE_ROOT LAYER_TABLE LAYER_MAP [WIDGET_HEADER_DIR...]

LAYER_TABLE is cmake/layers.txt; LAYER_MAP is written by CMake (<build>/layers/map.txt) and
names each library's layer, sources and linked libraries. Prints one line per wrong include,
naming file and line, and exits with 1 when there is any.

The widget libraries are those whose name ends in _ui or _widgets, and app. Every other library
is widget-free: no arrow of the table leads from it to a widget library, it links neither
Qt Widgets nor Qt Print Support, and its sources name no class of those modules outside
comments. The classes are the header names of the WIDGET_HEADER_DIRs (QtWidgets, QtPrintSupport).
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
PROGRAM_FOLDERS = ("platform", "store", "refbooks", "settings", "documents", "expenses",
                   "registers", "backup", "templates", "help", "app")
SOURCE_SUFFIXES = (".h", ".cpp")


def read_table(path):
    direct = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, sep, uses = line.partition(":")
            if not sep:
                sys.exit(f"{path}:{n}: expected 'library: libraries it uses'")
            direct[name.strip()] = uses.split()
    closure = {}

    def below(layer, seen):
        for d in direct.get(layer, []):
            if d not in seen:
                seen.add(d)
                below(d, seen)
        return seen

    for layer in direct:
        closure[layer] = below(layer, set())
    return direct, closure


def has_widgets(layer):
    return layer == "app" or layer.endswith(("_ui", "_widgets"))


def widget_classes(dirs):
    names = set()
    for d in dirs:
        for name in os.listdir(d):
            if re.fullmatch(r"Q[A-Z]\w*", name):
                names.add(name)
    return names


COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)
WORD = re.compile(r"\bQ[A-Z]\w*\b")


def read_map(path):
    owner, sources, links, qt = {}, {}, [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            kind, layer, value = line.rstrip("\n").split(" ", 2)
            if kind == "source":
                owner[value] = layer
                sources.setdefault(layer, []).append(value)
            elif kind == "links":
                links.append((layer, value))
            elif kind == "qt":
                qt.append((layer, value))
            elif kind == "library":
                sources.setdefault(layer, [])
    return owner, sources, links, qt


def widget_problems(root, table_path, closure, sources, qt, classes):
    problems = []
    for layer in sorted(closure):
        if has_widgets(layer):
            continue
        for used in sorted(u for u in closure[layer] if has_widgets(u)):
            problems.append(f"{table_path}: the widget-free library {layer} reaches the widget library {used}")
    for layer, module in qt:
        if not has_widgets(layer) and module in ("Widgets", "PrintSupport"):
            problems.append(f"CMake: the widget-free library {layer} links Qt {module}")
    for layer, files in sorted(sources.items()):
        if has_widgets(layer) or not classes:
            continue
        for rel in files:
            if not rel.endswith(SOURCE_SUFFIXES):
                continue
            with open(os.path.join(root, rel), encoding="utf-8") as f:
                text = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), f.read())
            for n, line in enumerate(text.split("\n"), 1):
                for word in WORD.findall(line):
                    if word in classes:
                        problems.append(f"{rel}:{n}: names the widget class {word}; {layer} has no widgets")
    return problems


def main():
    root, table_path, map_path = sys.argv[1:4]
    direct, closure = read_table(table_path)
    owner, sources, links, qt = read_map(map_path)
    problems = widget_problems(root, table_path, closure, sources, qt, widget_classes(sys.argv[4:]))

    def allowed(layer):
        return sorted({layer} | closure.get(layer, set()))

    for layer in sources:
        if layer not in direct:
            problems.append(f"{table_path}: library {layer} has no line in the table")
    for layer, used in links:
        if used not in closure.get(layer, set()):
            problems.append(f"CMake: trv library '{layer}' links '{used}', which {os.path.basename(table_path)} "
                            f"does not allow (it may use: {', '.join(sorted(closure.get(layer, set()))) or 'nothing'})")

    for layer, files in sorted(sources.items()):
        for rel in files:
            if not rel.endswith(SOURCE_SUFFIXES):
                continue
            with open(os.path.join(root, rel), encoding="utf-8") as f:
                lines = f.readlines()
            for n, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                inc = m.group(1)
                if inc.endswith(".moc") or os.path.basename(inc).startswith(("moc_", "ui_")):
                    continue
                if not os.path.isfile(os.path.join(root, inc)):
                    beside = os.path.normpath(os.path.join(os.path.dirname(rel), inc))
                    if os.path.isfile(os.path.join(root, beside)):
                        problems.append(f"{rel}:{n}: \"{inc}\" is spelled from its own folder; "
                                        f"spell it from the source root: \"{beside}\"")
                    else:
                        problems.append(f"{rel}:{n}: \"{inc}\" is not a file of the source tree")
                    continue
                inc = os.path.normpath(inc)
                to = owner.get(inc)
                if to is None:
                    problems.append(f"{rel}:{n}: includes \"{inc}\", which no library holds")
                elif to != layer and to not in closure.get(layer, set()):
                    problems.append(f"{rel}:{n}: includes \"{inc}\" of {to}; {layer} may include only "
                                    f"{', '.join(allowed(layer))}")

    for folder in PROGRAM_FOLDERS:
        base = os.path.join(root, folder)
        for dirpath, _, names in os.walk(base):
            for name in names:
                rel = os.path.relpath(os.path.join(dirpath, name), root)
                if name.endswith(SOURCE_SUFFIXES) and rel not in owner and rel != os.path.join("app", "main.cpp"):
                    problems.append(f"{rel}: no library holds this source")

    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} wrong include(s) or layer(s); the allowed arrows are in {table_path}")
        return 1
    print(f"includes of {sum(len(f) for f in sources.values())} sources keep to the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
