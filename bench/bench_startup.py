#!/usr/bin/env python3
"""Start-up of quillsum-count on a 13-byte text file against a bare Qt program that prints one line.

    python3 bench/bench_startup.py build/bin/quillsum-count build/bin/bench_bare_qt [OTHER_COUNT...] [--runs N]

For each program: the median wall time and processor time of N runs (the programs take turns, so
that a busy machine weighs on all alike), the median peak resident memory, and the number of
shared objects it loads (the dynamic loader's own list, LD_DEBUG=files, plug-ins included). Further
quillsum-count binaries (for example one built from an older commit) are measured the same way.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

TIME = "/usr/bin/time"  # GNU time (Debian package time)


def run_once(command, env, report):
    """Wall time and processor time (user + system) in seconds, peak resident memory in KB.

    The peak is taken by GNU time, which forks a small process for the program: a child forked
    from this Python process would count Python's own pages in its peak."""
    start = time.perf_counter()
    process = subprocess.Popen([TIME, "-f", "%M", "-o", report] + command, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{command[0]} failed with status {status}")
    with open(report, encoding="ascii") as lines:
        peak = int(lines.read().split()[-1])
    return elapsed, usage.ru_utime + usage.ru_stime, peak


def shared_objects(command, env):
    env = dict(env, LD_DEBUG="files")
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, check=True)
    names = set()
    # One "generating link map" line per object the loader maps, needed or opened later.
    for line in result.stderr.decode(errors="replace").splitlines():
        if "generating link map" in line and "file=" in line:
            names.add(os.path.basename(line.split("file=", 1)[1].split()[0]))
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", nargs="+", help="quillsum-count binaries, then the bare program last")
    parser.add_argument("--runs", type=int, default=101)
    arguments = parser.parse_args()
    *counts, bare = arguments.count
    if not counts:
        parser.error("give at least one quillsum-count and the bare program")

    with tempfile.TemporaryDirectory() as folder:
        text = os.path.join(folder, "small.txt")
        with open(text, "w", encoding="utf-8") as out:
            out.write("Hello world.\n")  # 13 bytes
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
        commands = [[c, text] for c in counts] + [[bare]]
        report = os.path.join(folder, "time.txt")
        for command in commands:  # warm the page cache and the font cache
            run_once(command, env, report)
        times = {i: [] for i in range(len(commands))}
        processor = {i: [] for i in range(len(commands))}
        memory = {i: [] for i in range(len(commands))}
        for _ in range(arguments.runs):
            for i, command in enumerate(commands):
                elapsed, cpu, rss = run_once(command, env, report)
                times[i].append(elapsed)
                processor[i].append(cpu)
                memory[i].append(rss)
        objects = [shared_objects(command, env) for command in commands]

    last = len(commands) - 1
    bare = [statistics.median(figures[last]) for figures in (times, processor, memory)]
    print(f"{arguments.runs} runs each, medians")
    print(f"{'program':<45} {'wall ms':>8} {'x bare':>7} {'cpu ms':>8} {'x bare':>7} {'peak MB':>8} "
          f"{'x bare':>7} {'objects':>8}")
    for i, command in enumerate(commands):
        wall, cpu, rss = (statistics.median(figures[i]) for figures in (times, processor, memory))
        print(f"{command[0][-45:]:<45} {wall * 1000:>8.1f} {wall / bare[0]:>7.2f} {cpu * 1000:>8.1f} "
              f"{cpu / bare[1]:>7.2f} {rss / 1024:>8.1f} {rss / bare[2]:>7.2f} {len(objects[i]):>8}")
    for i in range(1, len(counts)):
        print(f"\nloaded by {counts[0]} but not by {counts[i]}:", " ".join(sorted(objects[0] - objects[i])))
        print(f"loaded by {counts[i]} but not by {counts[0]}:", " ".join(sorted(objects[i] - objects[0])))


if __name__ == "__main__":
    main()
