#!/usr/bin/env python3
"""Summary of the CTest runs of scripts/test.sh, from their JUnit files: the
slowest CTest tests (processes), the slowest GoogleTest cases inside them and
the cases that skipped. Usage: test-summary.py <label>.xml..."""
import os
import re
import sys
import xml.etree.ElementTree as ET

CASE = re.compile(r"^\[ {7}OK \] (\S+) \((\d+) ms\)$|^\[  FAILED  \] (\S+) \((\d+) ms\)$", re.M)
SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$", re.M)


def main(paths):
    tests, cases, skipped = [], [], []
    for path in paths:
        label = os.path.splitext(os.path.basename(path))[0]
        try:
            root = ET.parse(path).getroot()
        except (ET.ParseError, OSError) as error:
            print(f"  (no results for {label}: {error})")
            continue
        for case in root.iter("testcase"):
            name = case.get("name", "?")
            tests.append((float(case.get("time", 0) or 0), name, label))
            out = case.findtext("system-out") or ""
            for m in CASE.finditer(out):
                cases.append((int(m.group(2) or m.group(4)), m.group(1) or m.group(3), name))
            skipped += [(m.group(1), name) for m in SKIPPED.finditer(out)]
    if not tests:
        return
    print(f"== slowest of {len(tests)} tests (processes):")
    for seconds, name, label in sorted(tests, reverse=True)[:10]:
        print(f"  {seconds:8.2f} s  {name}  [{label}]")
    if cases:
        print(f"== slowest of {len(cases)} test cases:")
        for ms, name, test in sorted(cases, reverse=True)[:10]:
            print(f"  {ms / 1000:8.2f} s  {name}")
    if skipped:
        print(f"== {len(skipped)} skipped test cases:")
        for name, test in skipped[:20]:
            print(f"  {name}")


if __name__ == "__main__":
    main(sys.argv[1:])
