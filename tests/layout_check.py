#!/usr/bin/env python3
"""The layering of the product's sources, read from their includes.

A module is a header and the source of the same name beside it. Fails when
two modules, or two folders, include each other (over any number of steps),
when anything outside tovset/ includes tovset/, the driver on top, or when
two product sources share a file name (the hosts posix/ and win32/ share
theirs on purpose, each implementing the same headers).

Usage: layout_check.py [ROOT]   (the tree's root; the script's parent's
parent when left out)
"""
import os
import re
import sys

PRODUCT = ("platform", "frame", "questions", "filework", "tovset")
HOSTS = ("platform/posix", "platform/win32")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(root):
    for top in PRODUCT:
        for d, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if n.endswith((".cpp", ".h")):
                    yield os.path.relpath(os.path.join(d, n), root).replace(os.sep, "/")


def module(f):
    return os.path.splitext(f)[0]


def folder(f):
    return os.path.dirname(f)


def circle(edges):
    """One circle of the graph (a list of nodes), or None."""
    state, stack = {}, []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(edges.get(n, ())):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(edges):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files = sorted(sources(root))
    known = set(files)
    mods, dirs, bad = {}, {}, []
    for f in files:
        with open(os.path.join(root, f), encoding="utf-8") as src:
            for inc in INCLUDE.findall(src.read()):
                if inc not in known:
                    bad.append("%s includes %s, which is no product source" % (f, inc))
                    continue
                if inc.startswith("tovset/") and not f.startswith("tovset/"):
                    bad.append("%s includes %s: nothing below the driver includes it" % (f, inc))
                if module(inc) != module(f):
                    mods.setdefault(module(f), set()).add(module(inc))
                if folder(inc) != folder(f):
                    dirs.setdefault(folder(f), set()).add(folder(inc))
    for what, edges in (("modules", mods), ("folders", dirs)):
        found = circle(edges)
        if found:
            bad.append("a circle among %s: %s" % (what, " -> ".join(found)))
    seen = {}
    for f in files:
        other = seen.setdefault(os.path.basename(f), f)
        if other != f and not (folder(f) in HOSTS and folder(other) in HOSTS):
            bad.append("%s and %s share a name" % (other, f))
    for b in bad:
        print(b)
    if not bad:
        print("%d sources: no circle, nothing includes tovset/, every name once" % len(files))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
