#!/usr/bin/env python3
"""Reads the JUnit file of one ctest run and prints what scripts/test.sh counts.

Each entry is counted by the GoogleTest cases it ran when its output has GoogleTest's
closing summary (a program under Wine is one entry holding many cases; a host entry is
one case), otherwise as one. Printed lines, tab-separated:

  counts   PASSED FAILED SKIPPED      (cases, over the whole run)
  startup  ENTRY                      failed only because Wine could not start the
                                      program (status c0000135 before its first line)
  failed   ENTRY                      failed for any other reason
  skipped  NAME  REASON               a case (or entry) that did not run, and why

Exit status 0 when the file was read, 2 when it could not be.
"""
import re
import sys
import xml.etree.ElementTree as ET

# Wine's own lines: "wine: ..." from the loader and "0024:err:module:..." debug channels.
WINE_LINE = re.compile(r"^(wine: |[0-9a-f]{4}:(err|fixme|warn|trace):)")
STARTUP_STATUS = "c0000135"
# ctest's reasons for a skip that is one; any other "notrun" (a missing executable, a
# failed fixture) is a failure in ctest's own count too.
SKIP_MESSAGES = ("SKIP_REGULAR_EXPRESSION_MATCHED", "SKIP_RETURN_CODE")

GTEST_TOTAL = {
    "passed": re.compile(r"^\[  PASSED  \] (\d+) tests?\.", re.M),
    "skipped": re.compile(r"^\[  SKIPPED \] (\d+) tests?, listed below:", re.M),
    "failed": re.compile(r"^\[  FAILED  \] (\d+) tests?, listed below:", re.M),
}
GTEST_RAN = re.compile(r"^\[==========\] (\d+) tests? from \d+ test (suites?|cases?) ran\.", re.M)
GTEST_RUN = re.compile(r"^\[ RUN      \] (\S+)")
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(")


def is_startup_failure(output):
    """True when Wine reported the start-up status before any line of the program."""
    for line in output.splitlines():
        if not line.strip():
            continue
        if WINE_LINE.match(line):
            if STARTUP_STATUS in line and line.startswith("wine: "):
                return True
            continue
        return False  # the program (or its wrapper) spoke first
    return False


def gtest_skips(output):
    """(case, reason) for each GoogleTest case the output reports as skipped."""
    skips = []
    current, reason, in_reason = None, [], False
    for line in output.splitlines():
        m = GTEST_RUN.match(line)
        if m:
            current, reason, in_reason = m.group(1), [], False
            continue
        if current and line.endswith(": Skipped"):
            in_reason = True
            continue
        m = GTEST_SKIPPED.match(line)
        if m and m.group(1) == current:
            skips.append((current, " ".join(r.strip() for r in reason if r.strip())))
            current, in_reason = None, False
            continue
        if in_reason:
            reason.append(line)
    return skips


def gtest_counts(output):
    """(passed, failed, skipped) from GoogleTest's closing summary, or None without one."""
    if not GTEST_RAN.search(output):
        return None
    counts = {}
    for key, pattern in GTEST_TOTAL.items():
        m = pattern.search(output)
        counts[key] = int(m.group(1)) if m else 0
    return counts["passed"], counts["failed"], counts["skipped"]


# Characters XML 1.0 does not allow, should a program's output carry them into the file.
NOT_XML = re.compile(r"[\x00-\x08\x0b\x0c\x0e-\x1f]")


def read_suite(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", errors="replace")
    try:
        return ET.fromstring(text)
    except ET.ParseError:
        return ET.fromstring(NOT_XML.sub("?", text))


def main(path):
    try:
        suite = read_suite(path)
    except (OSError, ET.ParseError) as error:
        print(f"ctest_results: cannot read {path}: {error}", file=sys.stderr)
        return 2

    passed = failed = skipped = 0
    lines = []
    for case in suite.iter("testcase"):
        name = case.get("name", "?")
        status = case.get("status", "")
        out_node = case.find("system-out")
        output = (out_node.text or "") if out_node is not None else ""
        skip_node = case.find("skipped")
        skip_message = skip_node.get("message", "") if skip_node is not None else ""
        if status == "disabled":
            skipped += 1
            lines.append(f"skipped\t{name}\tdisabled")
            continue
        if status == "notrun" and skip_message.startswith(SKIP_MESSAGES):
            cases = gtest_skips(output) or [(name, skip_message)]
            skipped += len(cases)
            lines.extend(f"skipped\t{n}\t{r}" for n, r in cases)
            continue
        counts = gtest_counts(output)
        if status == "run":
            if counts:
                p, f, s = counts
                passed += p
                failed += f  # a program that reported failures yet exited 0
                skipped += s
                lines.extend(f"skipped\t{n}\t{r}" for n, r in gtest_skips(output))
                if f:
                    lines.append(f"failed\t{name}")
            else:
                passed += 1
            continue
        # A failure, a timeout, or an entry ctest could not run.
        if is_startup_failure(output):
            lines.append(f"startup\t{name}")
            continue  # counted by the rerun
        lines.append(f"failed\t{name}")
        if counts:
            p, f, s = counts
            passed += p
            failed += max(f, 1)  # at least the entry: it may have crashed after its summary
            skipped += s
        else:
            failed += 1
    print(f"counts\t{passed}\t{failed}\t{skipped}")
    for line in lines:
        print(line)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: ctest_results.py JUNIT_FILE", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
