#!/usr/bin/env bash
# Prints which top-level folders include which, and fails when two of them
# include each other, directly or through others: a folder may only lean on
# the folders beneath it, so a cycle means a layer reaches back up.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'PYTHON'
import os, re, subprocess, sys
from collections import defaultdict

# Folders that are not product code: the graph leaves them out.
NOT_PRODUCT = {"tests", "bench", "fuzz", "cmake", "scripts", "docs"}
# Folders whose subfolders count as one layer.
GROUPED = {"platform", "imports", "tools"}
SOURCE = (".h", ".hpp", ".hh", ".c", ".cc", ".cpp", ".cxx", ".inc", ".def")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

def tracked_files():
    try:
        out = subprocess.run(
            ["git", "ls-files", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True, text=True).stdout
        return [f for f in out.splitlines() if os.path.isfile(f)]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for root, dirs, names in os.walk("."):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            files += [os.path.relpath(os.path.join(root, n)) for n in names]
        return files

def top(path):
    # The folder a path belongs to, or None for a file at the top.
    parts = os.path.normpath(path).split(os.sep)
    return parts[0] if len(parts) > 1 else None

files = [f for f in tracked_files() if f.endswith(SOURCE)]
product = sorted({t for f in files if (t := top(f)) and t not in NOT_PRODUCT
                  and not t.startswith(".")})

def target_folder(source, included):
    # Includes go by path from the top of the tree; a bare name is the
    # including file's own folder.
    first = included.split("/")[0]
    if "/" in included and os.path.isdir(first):
        return top(included)
    return top(os.path.join(os.path.dirname(source), included))

edges = defaultdict(lambda: defaultdict(list))  # from -> to -> [(file, line, text)]
for f in files:
    src = top(f)
    if src not in product:
        continue
    with open(f, encoding="utf-8", errors="replace") as stream:
        for number, line in enumerate(stream, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            dst = target_folder(f, m.group(1))
            if dst in product and dst != src:
                edges[src][dst].append((f, number, m.group(1)))

print("Folder graph (folder -> folders it includes, with the number of includes):")
for folder in product:
    targets = edges.get(folder, {})
    listed = ", ".join(f"{t} ({len(targets[t])})" for t in sorted(targets)) or "-"
    print(f"  {folder} -> {listed}")

# Strongly connected components (Tarjan); each one with more than one folder
# is a cycle.
index, low, on_stack, stack, components = {}, {}, set(), [], []
def visit(v):
    index[v] = low[v] = len(index)
    stack.append(v); on_stack.add(v)
    for w in edges.get(v, {}):
        if w not in index:
            visit(w); low[v] = min(low[v], low[w])
        elif w in on_stack:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        component = []
        while True:
            w = stack.pop(); on_stack.discard(w); component.append(w)
            if w == v:
                break
        components.append(component)
for v in product:
    if v not in index:
        visit(v)

def cycle_through(start, members):
    # A shortest path from start back to itself inside one component.
    paths = {start: [start]}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(edges.get(v, {})):
            if w == start:
                return paths[v] + [start]
            if w in members and w not in paths:
                paths[w] = paths[v] + [w]
                queue.append(w)
    return [start]

cycles = [sorted(c) for c in components if len(c) > 1]
if not cycles:
    print("No folder cycle.")
    sys.exit(0)
for members in cycles:
    covered = set()
    for start in members:
        if start in covered:
            continue
        cycle = cycle_through(start, set(members))
        covered.update(cycle)
        print("\nCycle: " + " -> ".join(cycle), file=sys.stderr)
        for a, b in zip(cycle, cycle[1:]):
            f, number, included = edges[a][b][0]
            print(f"  {a} -> {b}: {f}:{number} includes \"{included}\"", file=sys.stderr)
sys.exit(1)
PYTHON
