#!/usr/bin/env python3
"""Holds every #include "..." of the tree to the layering in the README.

The README's table "Where things live" names each folder and, in its last
column, what that folder may include: "floor" for a folder every plug-in
folder may include ("floor: a.hpp, b.hpp" when only those files of it are),
or an arrow and the folders it may include besides its own files. A floor
includes only floors. An include that leaves the allowed folders, or that
names no file of the tree, fails the check with the line that breaks it; so
do arrows that would let folders include each other in a circle. With
--graph it prints the folder graph the includes form (floors apart).
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h"}
# Where the build looks for a quoted include after the including file's own
# folder (the include directories the CMake files give their targets). A root
# that holds the including file comes first: a second set of host
# declarations (tests/plain_host) names its own headers as
# "plugin/host/...", as the plug-in's set in src/ does.
INCLUDE_ROOTS = ["src", "host/include", "common", "harness", "console", "simulator", "bench",
                 "fuzz", "tests", "tests/e2e", "tests/plain_host"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FOLDER = re.compile(r"^`([\w./-]+/)`$")
TARGET = re.compile(r"`([\w./-]+)`")


class Rule:
    def __init__(self, folder, cell):
        self.folder = folder
        self.floor_files = None  # None: no floor; empty: the whole folder
        self.allowed = []
        if cell.startswith("floor"):
            self.floor_files = [folder + name for name in TARGET.findall(cell)]
        elif cell.startswith("→"):
            self.allowed = TARGET.findall(cell)
        elif cell not in ("", "—"):
            raise SystemExit(f"README: cannot read the include column of {folder}: {cell!r}")

    def is_floor(self, path):
        if self.floor_files is None:
            return False
        return not self.floor_files or path in self.floor_files


def read_rules():
    rules = []
    in_table = False
    for line in (ROOT / "README.md").read_text(encoding="utf-8").splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.startswith("| Folder |"):
            in_table = True
            continue
        if not in_table:
            continue
        if not line.startswith("|"):
            break
        match = FOLDER.match(cells[0])
        if match and len(cells) >= 3:
            rules.append(Rule(match.group(1), cells[-1]))
    if not rules:
        raise SystemExit("README: no layout table with an include column found")
    return sorted(rules, key=lambda r: len(r.folder), reverse=True)


def rule_of(rules, path):
    for rule in rules:
        if path.startswith(rule.folder):
            return rule
    return None


def resolve(including, name):
    relative = including.relative_to(ROOT).as_posix()
    own = sorted((r for r in INCLUDE_ROOTS if relative.startswith(r + "/")), key=len, reverse=True)
    roots = own + [r for r in INCLUDE_ROOTS if r not in own]
    candidates = [including.parent / name] + [ROOT / root / name for root in roots]
    for candidate in candidates:
        if candidate.is_file():
            return candidate.resolve().relative_to(ROOT).as_posix()
    return None


def arrow_cycle(rules):
    """A circle of folders the arrows allow, or None."""
    def targets(rule):
        return [r for r in rules if r is not rule and
                any(r.folder.startswith(a) or a.startswith(r.folder) for a in rule.allowed)]

    state = {}

    def visit(rule, trail):
        state[rule.folder] = "open"
        for target in targets(rule):
            if state.get(target.folder) == "open":
                return trail + [rule.folder, target.folder]
            if target.folder not in state:
                found = visit(target, trail + [rule.folder])
                if found:
                    return found
        state[rule.folder] = "done"
        return None

    for rule in rules:
        if rule.folder not in state:
            found = visit(rule, [])
            if found:
                return found
    return None


def main():
    rules = read_rules()
    floors = [r for r in rules if r.floor_files is not None]
    failures = []
    edges = {}
    cycle = arrow_cycle(rules)
    if cycle:
        failures.append("README: the arrows let folders include each other: " + " → ".join(cycle))
    for path in sorted(ROOT.rglob("*")):
        relative = path.relative_to(ROOT).as_posix()
        if path.suffix not in SOURCE_SUFFIXES or relative.startswith(("build", ".")):
            continue
        rule = rule_of(rules, relative)
        if rule is None:
            continue
        own_floor = rule.is_floor(relative)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = resolve(path, match.group(1))
            where = f"{relative}:{number}: {line.strip()}"
            if target is None:
                failures.append(f"{where}: names no file of the tree")
                continue
            target_rule = rule_of(rules, target)
            if target_rule is None:
                failures.append(f"{where}: {target} lies in no folder of the table")
                continue
            target_floor = target_rule.is_floor(target)
            if target_rule is not rule and not target_floor:
                edges.setdefault((rule.folder, target_rule.folder), []).append(where)
            if own_floor:
                ok = target_floor
            else:
                ok = (target_rule is rule or
                      any(target.startswith(a) for a in rule.allowed) or
                      (target_floor and relative.startswith("src/")))
            if not ok:
                failures.append(f"{where}: {rule.folder} may not include {target}")
    if "--graph" in sys.argv[1:]:
        for (source, target), lines in sorted(edges.items()):
            print(f"{source} → {target} ({len(lines)} includes)")
        return 0
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"{len(failures)} include(s) break the layering in the README's table "
              "\"Where things live\"", file=sys.stderr)
        return 1
    print(f"includes follow the layering of {len(rules)} folders ({len(floors)} floors)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
