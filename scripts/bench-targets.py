#!/usr/bin/env python3
"""Reads the benchmarks' JSON results and prints each figure beside its target.

Usage: bench-targets.py RESULTS_FOLDER PROGRAM...   (called by scripts/bench)
A figure is a ratio of two runs of the same program, so that the machine's speed cancels out. A row whose target is
"report" is printed for the record and judged on nothing.
"""

import json
import math
import sys
from pathlib import Path


class Missing(Exception):
    pass


def plain_name(name):
    """The name a benchmark was registered under, without the options that the library appends."""
    return "/".join(part for part in name.split("/") if part != "real_time" and not part.startswith("iterations:"))


class Results:
    def __init__(self, folder, program):
        path = Path(folder) / f"{program}.json"
        self.runs = {}
        if path.exists():
            for run in json.loads(path.read_text())["benchmarks"]:
                self.runs[plain_name(run["name"])] = run

    def run(self, name):
        run = self.runs.get(name)
        if run is None:
            raise Missing(f"{name} did not run")
        if run.get("error_occurred"):
            raise Missing(f"{name}: {run.get('error_message', 'failed')}")
        return run

    def __call__(self, name, field="real_time"):
        value = self.run(name).get(field)
        if value is None:
            raise Missing(f"{name} has no {field}")
        return float(value)


def at_most(limit):
    return f"<= {limit:g}", lambda value: value <= limit


def at_least(limit):
    return f">= {limit:g}", lambda value: value >= limit


REPORT = ("report", None)

# Each row: program, what is measured, how it is computed from the results, its target.
ROWS = [
    ("vexa_ring_bench", "640 x 480 frame through a ring of 8 / copy handed between two threads",
     lambda r: r("RingFrame") / r("CopyAndHandOver"), at_most(8)),
    ("vexa_full_rate_bench", "frames lost in a minute at the highest rate",
     lambda r: r("FullRateMinute", "lost"), at_most(0)),
    ("vexa_full_rate_bench", "frames a second at partial scan 2",
     lambda r: r("FullRateMinute", "frames_per_s"), at_least(175 * 0.99)),
    ("vexa_full_rate_bench", "resident growth over the minute, MiB",
     lambda r: r("FullRateMinute", "rss_end_MiB") - r("FullRateMinute", "rss_start_MiB"), at_most(1)),
    ("vexacfgs_bench", "configuration ping / bare TCP round trip",
     lambda r: r("ConfigPing") / r("TcpRoundTrip"), at_most(3)),
    ("vexacfgs_bench", "live grab, frames a second at a 60/s camera",
     lambda r: r("LiveGrab", "frames_per_s"), at_least(60 * 0.99)),
    ("vexacfgs_bench", "live grab, frames skipped",
     lambda r: r("LiveGrab", "skipped_frames"), at_most(0)),
    ("vexacfgs_bench", "live grab, resident growth, KiB",
     lambda r: r("LiveGrab", "rss_growth_kb"), at_most(1024)),
    ("qvsxtcor_bench", "64 B one-way rate / ZeroMQ's, default options",
     lambda r: r("BM_Core_64B_DefaultOptions", "items_per_second")
     / r("BM_ZeroMQ_64B", "items_per_second"), at_least(0.5)),
    ("qvsxtcor_bench", "64 KiB bandwidth / ZeroMQ's, buffer options raised",
     lambda r: r("BM_Core_64KiB_RaisedBuffers", "bytes_per_second")
     / r("BM_ZeroMQ_64KiB", "bytes_per_second"), at_least(0.25)),
    ("qvsxtcor_bench", "64 KiB bandwidth / ZeroMQ's, default options",
     lambda r: r("BM_Core_64KiB_DefaultOptions", "bytes_per_second")
     / r("BM_ZeroMQ_64KiB", "bytes_per_second"), REPORT),
    ("qvsxtcor_bench", "a line under a disabled trace tag, ns",
     lambda r: r("BM_DisabledTraceTag", "cpu_time"), REPORT),
    ("qvdhvxts_bench", "updates to 1 subscriber / core's 64 B message rate",
     lambda r: r("Subscribers1", "updates_per_s")
     / r("CoreMessages64Flushed", "items_per_second"), at_least(0.25)),
    ("qvdhvxts_bench", "update cost with 10,000 points / with 10",
     lambda r: r("Points10", "updates_per_s") / r("Points10000", "updates_per_s"), at_most(2)),
    ("qvdhvxts_bench", "updates a second, 1 subscriber",
     lambda r: r("Subscribers1", "updates_per_s"), REPORT),
    ("qvdhvxts_bench", "updates a second, 10 subscribers",
     lambda r: r("Subscribers10", "updates_per_s"), REPORT),
    ("qvdhvxts_bench", "updates a second, 100 subscribers",
     lambda r: r("Subscribers100", "updates_per_s"), REPORT),
    ("qvdhvxts_bench", "heap bytes per point with its subscription",
     lambda r: r("Points10000", "heap_bytes_per_point"), REPORT),
    ("rovova_load_bench", "initial load of 10,000 objects / of 1,000",
     lambda r: r("InitialLoad/10000") / r("InitialLoad/1000"), at_most(15)),
]


def show(value):
    if math.isnan(value):
        return "nan"
    if value != 0 and (abs(value) >= 1e5 or abs(value) < 1e-2):
        return f"{value:.3g}"
    return f"{value:.2f}"


def main():
    folder, programs = sys.argv[1], sys.argv[2:]
    results = {program: Results(folder, program) for program in programs}
    width = max(len(row[1]) for row in ROWS)
    missed = 0
    print(f"{'':{width}}  {'measured':>10}  {'target':>8}")
    for program, what, compute, (target, meets) in ROWS:
        if program not in results:
            continue
        try:
            value = compute(results[program])
        except (Missing, ZeroDivisionError) as failure:
            print(f"{what:{width}}  {'-':>10}  {target:>8}  MISSED ({failure})")
            missed += 1
            continue
        if meets is None:
            verdict = ""
        elif meets(value):
            verdict = "met"
        else:
            verdict = "MISSED"
            missed += 1
        print(f"{what:{width}}  {show(value):>10}  {target:>8}  {verdict}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
