#!/usr/bin/env python3
"""Lists the tests of a CTest run that did not run, each with the reason it
printed (GoogleTest's GTEST_SKIP message), from CTest's JUnit file
(ctest --output-junit FILE).  Exits 1 when a test was skipped without
saying why, 2 when the file cannot be read.

Usage: skipped_tests.py FILE
"""
import sys
import xml.etree.ElementTree as ET


def reason(output):
    """The message GoogleTest printed with the skip: the lines after
    "Skipped" up to the "[  SKIPPED ]" line."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith("Skipped"):
            said = []
            for follow in lines[i + 1:]:
                if follow.startswith("[  SKIPPED ]") or follow.startswith("[       OK ]"):
                    break
                if follow.strip():
                    said.append(follow.strip())
            if said:
                return " ".join(said)
    return ""


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        root = ET.parse(argv[1]).getroot()
    except (OSError, ET.ParseError) as e:
        print("skipped_tests.py: cannot read %s: %s" % (argv[1], e), file=sys.stderr)
        return 2
    skipped = []
    for case in root.iter("testcase"):
        status = case.get("status", "")
        if case.find("skipped") is None and status not in ("notrun", "disabled"):
            continue
        out = case.findtext("system-out") or ""
        skipped.append((case.get("name", "?"), reason(out)))
    if not skipped:
        print("Skipped tests: none")
        return 0
    print("Skipped tests: %d" % len(skipped))
    silent = 0
    for name, why in skipped:
        if not why:
            silent += 1
            why = "NO REASON GIVEN"
        print("  %s: %s" % (name, why))
    if silent:
        print("%d test(s) skipped without a reason" % silent, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
