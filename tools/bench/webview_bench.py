#!/usr/bin/env python3
"""The window benchmark: the program's window against a bare WebKitGTK window, under one Xvfb.

For each it prints the start-up time (process spawn to the interface's first drawn frame), the round trip of
a cheap command through the bridge (median, p99, calls per second) and the memory of all its processes (the
main process and its WebKit children, taken after the calls), then the ratios and goals, and the memory by
process and by kind of mapping (heap, anonymous, thread stacks, the program's own file, fonts, libraries,
shared memory, other files) with the number of threads. Memory is given twice: as PSS, and as the processes'
own pages (each page counted once among them, however many other programs map it; needs root to read the
pages' frames). PSS shares a library's pages with whatever else runs, so on a busy machine it moves by tens
of MiB from run to run; the own pages do not.

Both programs run the same page-side script, tools/bench/measure.js: the program through its bench hook
(VKT_BENCH=1, app/window/webview_host_bench.cpp), the bare window (tools/bench/bare_webview.c, built here) by
itself. Each prints one line "vkt-bench {json}" when done and keeps running until its standard input closes,
so that its memory is measured in the state the calls left it in.

Usage: tools/bench/webview_bench.py [--program build/vkt-configurator] [--runs 5]
On a machine busy with other work, `nice -n -20` (as root) keeps that work from landing in the figures; the
p99 of the round trip is the figure most sensitive to it.
Needs Xvfb, a C compiler, pkg-config and the GTK 3 / WebKitGTK 4.1 development files. Figures only: the
goals are printed beside them and never make the script fail.
"""

import argparse
import array
import collections
import json
import math
import os
import queue
import re
import select
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
BENCH_DIR = Path(__file__).resolve().parent
LINE_PREFIX = "vkt-bench "

GOAL_STARTUP_RATIO = 1.2
GOAL_MEDIAN_RATIO = 1.15
GOAL_P99_RATIO = 1.3
GOAL_EXTRA_MIB = 40.0


def fail(message):
    print(f"webview_bench: {message}", file=sys.stderr)
    sys.exit(1)


def start_xvfb():
    """An Xvfb of our own on a free display; returns (process, display, pipe kept open while it runs)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            xvfb.kill()
            fail("Xvfb did not start")
        number += chunk
    return xvfb, ":" + number.decode().strip(), read_end


def build_bare(source, out_dir):
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                           check=True, capture_output=True, text=True).stdout.split()
    binary = Path(out_dir) / "bare_webview"
    cc = os.environ.get("CC", "cc")
    subprocess.run([cc, "-O2", "-o", str(binary), str(source), *flags], check=True)
    return binary


def measuring_script(source, out_dir, args):
    """The measuring script, with the amount of work the command line asked for."""
    text = Path(source).read_text()
    config = (f"const CONFIG = {{ settleMs: {args.settle_ms}, warmupBatches: {args.warmup_batches}, "
              f"batches: {args.batches}, batchSize: {args.batch_size}, pageCss: {json.dumps(args.page_css)} }};")
    text, count = re.subn(r"const CONFIG = \{[^}]*\};", lambda _: config, text, count=1)
    if count != 1:
        fail(f"{source} has no CONFIG line to set")
    path = Path(out_dir) / "measure.js"
    path.write_text(text)
    return path


def answer_statistics_question(data_home):
    """Starts the program as an owner who has answered the usage statistics question, as every start after the
    first does: without it the question's dialog stays open over the interface."""
    answered = Path(data_home) / "com.vektorik.configurator" / "usage-statistics.json"
    answered.parent.mkdir(parents=True, exist_ok=True)
    answered.write_text('{"consent": false}\n')


def parent_map():
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The name is in parentheses and may itself hold spaces or parentheses.
                fields = stat.read().rsplit(")", 1)[1].split()
            parents[int(entry)] = int(fields[1])
        except (OSError, IndexError, ValueError):
            continue
    return parents


def process_tree(root):
    parents = parent_map()
    children = {}
    for pid, parent in parents.items():
        children.setdefault(parent, []).append(pid)
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


# What a mapping of /proc/PID/smaps holds, by its name; anonymous memory is split further below.
FONT_FILE = re.compile(r"\.(ttf|ttc|otf|pfb|pfa|woff2?)$|/fontconfig/", re.IGNORECASE)
MEMORY_KINDS = ("heap", "anonymous", "thread stacks", "program binary", "fonts", "shared libraries",
                "shared memory", "other files")
# The processes by what they are, so that the program's and the bare window's line up.
PROCESS_ROLES = {"WebKitWebProces": "web process", "WebKitNetworkPr": "network process"}


def mapping_kind(path, exe, in_stack):
    if in_stack:
        return "thread stacks"
    if path == "[heap]":
        return "heap"
    if path == "[stack]":
        return "thread stacks"
    if path == exe:
        return "program binary"
    if FONT_FILE.search(path):
        return "fonts"
    if path.startswith(("/memfd:", "/dev/shm/", "/SYSV")):
        return "shared memory"
    if ".so" in path:
        return "shared libraries"
    if not path or path.startswith("["):
        return "anonymous"
    return "other files"


def stack_pointers(pid):
    """Each waiting thread's stack pointer, from /proc/PID/task/TID/syscall (a running thread has none to
    read, and its stack then counts as anonymous memory)."""
    pointers = []
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return pointers, 0
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/syscall") as syscall:
                fields = syscall.read().split()
        except OSError:
            continue
        if len(fields) >= 8:
            pointers.append(int(fields[7], 16))
    return pointers, len(tasks)


def mappings(pid):
    """The process's mappings from /proc/PID/smaps: (start, end, kind, PSS in KiB, resident KiB)."""
    try:
        exe = os.readlink(f"/proc/{pid}/exe")
    except OSError:
        exe = None
    pointers, _ = stack_pointers(pid)
    header = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+ *(.*)$")
    found = []
    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                match = header.match(line)
                if match:
                    start, end = int(match[1], 16), int(match[2], 16)
                    path = match[3].removesuffix(" (deleted)")
                    found.append([start, end, mapping_kind(path, exe, any(start <= sp < end for sp in pointers)),
                                  0, 0])
                elif line.startswith("Pss:") and found:
                    found[-1][3] = int(line.split()[1])
                elif line.startswith("Rss:") and found:
                    found[-1][4] = int(line.split()[1])
    except OSError:
        pass
    return found


PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
FRAME_MASK = (1 << 55) - 1


def resident_frames(pid, start, end):
    """The physical frames of a mapping's resident pages, from /proc/PID/pagemap. Without the right to read
    them (CAP_SYS_ADMIN) the kernel gives frame 0 for every page; then None."""
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        pagemap.seek(start // PAGE_SIZE * 8)
        entries = array.array("Q", pagemap.read((end - start) // PAGE_SIZE * 8))
    frames = [entry & FRAME_MASK for entry in entries if entry & PRESENT]
    if frames and not any(frames):
        return None
    return frames


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def memory(root):
    """The memory of the process tree in MiB, by process role and by role and mapping kind (with the number
    of threads as the kind "threads"): PSS, and where the pages' frames can be read, the tree's own pages.

    PSS shares a page among every process on the machine that maps it, so the program's libraries weigh less
    while other programs that use them run (another WebKit, a test run): on a shared machine it moves by
    tens of MiB from run to run. The tree's own pages share a page only among the tree's processes, as if the
    tree ran alone; that figure does not depend on what else runs. None when the frames cannot be read."""
    tree = []
    for pid in process_tree(root):
        role = "main process" if pid == root else PROCESS_ROLES.get(process_name(pid), process_name(pid))
        try:
            threads = len(os.listdir(f"/proc/{pid}/task"))
        except OSError:
            threads = 0
        tree.append((pid, role, threads, mappings(pid)))

    def by_role(add_pages):
        table = {}
        for pid, role, threads, found in tree:
            entry = table.setdefault(role, dict.fromkeys((*MEMORY_KINDS, "threads"), 0.0))
            entry["threads"] += threads
            add_pages(pid, found, entry)
        totals = {role: sum(entry[kind] for kind in MEMORY_KINDS) for role, entry in table.items()}
        return sum(totals.values()), totals, table

    def add_pss(pid, found, entry):
        for _, _, kind, pss, _ in found:
            entry[kind] += pss / 1024.0

    pss = by_role(add_pss)

    # Each page's frame, counted over the tree, and then each mapping's pages shared among their mappers.
    frames_of = {}
    try:
        for pid, _, _, found in tree:
            for index, (start, end, _, _, rss) in enumerate(found):
                if rss:
                    frames = resident_frames(pid, start, end)
                    if frames is None:
                        raise PermissionError
                    frames_of[(pid, index)] = frames
    except OSError:
        return pss, None
    mappers = collections.Counter(frame for frames in frames_of.values() for frame in frames)

    def add_own(pid, found, entry):
        for index, (_, _, kind, _, _) in enumerate(found):
            pages = sum(1.0 / mappers[frame] for frame in frames_of.get((pid, index), ()))
            entry[kind] += pages * PAGE_SIZE / 1048576.0

    return pss, by_role(add_own)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def busy_before_frame(startup):
    """From the content to the first frame, the time the page's 1 ms timers were held up by other work: each
    gap between timer runs beyond 5 ms (a chain of timers is clamped to 4 ms) counts as busy."""
    if "ticks" not in startup or "firstFrameCallback" not in startup:
        return None
    times = [startup["content"], *startup["ticks"], startup["firstFrameCallback"]]
    return sum(max(0.0, b - a - 5.0) for a, b in zip(times, times[1:]))


def native_busy(phase):
    """The CPU time the window's main thread spent in a phase the page marked (the program's hook only)."""
    if not phase or "end_main_thread_cpu_ns" not in phase or "start_main_thread_cpu_ns" not in phase:
        return None
    return (phase["end_main_thread_cpu_ns"] - phase["start_main_thread_cpu_ns"]) / 1e6


def run_once(argv, env, timeout, log_file):
    """Runs one program to its report line; returns its figures."""
    started_ns = time.monotonic_ns()
    process = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=log_file, start_new_session=True, text=True, bufsize=1)
    lines = queue.Queue()

    def read_lines():
        for line in process.stdout:
            if line.startswith(LINE_PREFIX):
                lines.put(line)
            else:
                log_file.write(line)
        lines.put(None)

    reader = threading.Thread(target=read_lines, daemon=True)
    reader.start()
    report = None
    try:
        report = lines.get(timeout=timeout)
    except queue.Empty:
        pass
    (total_mib, per_process, per_kind), own = memory(process.pid) if report else ((0.0, {}, {}), None)
    process.stdin.close()
    try:
        process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    reader.join(timeout=5)
    if report is None:
        raise RuntimeError(f"{argv[0]} gave no report within {timeout} s (exit status {process.returncode})")

    data = json.loads(report[len(LINE_PREFIX):])
    page = data.get("page") or {}
    if "failed" in page:
        raise RuntimeError(f"{argv[0]}: the bridge call failed: {page['failed']}")
    if data.get("first_frame_ns") is None:
        raise RuntimeError(f"{argv[0]}: no first frame was reported")
    trips_us = [value / 1000.0 for value in data["round_trip_ns"]]
    if not trips_us:
        raise RuntimeError(f"{argv[0]}: no round trip was timed")
    batch_size = page.get("batchSize") or 1

    def since_spawn(key):
        return (data[key] - started_ns) / 1e6 if data.get(key) else None

    startup = page.get("startup") or {}

    def page_interval(start, end):
        return startup[end] - startup[start] if start in startup and end in startup else None

    document_ms = since_spawn("document_ns")
    return {
        "startup_ms": (data["first_frame_ns"] - started_ns) / 1e6,
        # The page clock starts with the navigation; its start on the harness's clock follows from the document
        # mark, which both clocks took.
        "navigation_ms": document_ms - startup["document"] if document_ms and "document" in startup else None,
        "setup_ms": since_spawn("attached_ns"),
        "startup_cpu_ms": data["first_frame_process_cpu_ns"] / 1e6 if data.get("first_frame_process_cpu_ns") else None,
        "document_ms": document_ms,
        "content_ms": since_spawn("content_ns"),
        "page_parsed_ms": startup.get("documentParsed"),
        "page_script_parsed_ms": startup.get("vkt-script-parsed"),
        "page_modules_ms": startup.get("vkt-modules-set-up"),
        "page_render_ms": startup.get("vkt-first-render"),
        "page_document_end_ms": startup.get("document"),
        "page_content_ms": startup.get("content"),
        "content_to_frame_ms": page_interval("content", "firstFrameCallback"),
        "frame_to_frame_ms": page_interval("firstFrameCallback", "secondFrameCallback"),
        "busy_before_frame_ms": busy_before_frame(startup),
        "native_busy_before_frame_ms": native_busy(data.get("phases", {}).get("content-to-frame")),
        "rt_median_us": statistics.median(trips_us),
        "rt_p99_us": percentile(trips_us, 0.99),
        "calls_per_s": 1e6 / statistics.fmean(trips_us),
        "rt_batch_median_us": statistics.median(page.get("batchMs") or [0]) * 1000.0 / batch_size,
        "memory_mib": total_mib,
        "memory_by_process": per_process,
        "memory_by_kind": per_kind,
        "memory_own_mib": own[0] if own else None,
        "memory_own_by_process": own[1] if own else None,
        "memory_own_by_kind": own[2] if own else None,
        "answer": page.get("answer"),
        "calls_before_first_frame": data.get("calls_before_first_frame", 0),
        "other_calls_in_batches": data.get("other_calls_in_batches", 0),
        "exit_status": process.returncode,
        # Where a measured trip's time went (medians): the program's steps, and the bare window's handler and
        # page side.
        "steps_us": {name: value / 1000.0 for name, value in (data.get("step_median_ns") or {}).items()},
    }


FIGURES = [
    # key, label, format
    ("startup_ms", "start-up to first frame (ms)", "{:.0f}"),
    ("startup_cpu_ms", "  the window process's CPU time until then, all threads (ms)", "{:.0f}"),
    ("setup_ms", "  to the web view's creation (ms)", "{:.0f}"),
    ("navigation_ms", "  to the page's navigation start (ms)", "{:.0f}"),
    ("document_ms", "  to the page's document parsed (ms)", "{:.0f}"),
    ("content_ms", "  to the page's content (ms)", "{:.0f}"),
    ("page_parsed_ms", "  page clock: the document parsed (ms)", "{:.0f}"),
    ("page_script_parsed_ms", "  page clock: the interface's script fetched and parsed (ms)", "{:.0f}"),
    ("page_modules_ms", "  page clock: its modules set up (ms)", "{:.0f}"),
    ("page_render_ms", "  page clock: its first page rendered (ms)", "{:.0f}"),
    ("page_document_end_ms", "  page clock: the document's end, the measuring script runs (ms)", "{:.0f}"),
    ("page_content_ms", "  page clock: the content seen (ms)", "{:.0f}"),
    ("content_to_frame_ms", "  content to the first frame's callbacks, page clock (ms)", "{:.0f}"),
    ("busy_before_frame_ms", "    of which the page's main thread was busy (ms)", "{:.0f}"),
    ("native_busy_before_frame_ms", "    the program's main thread on the CPU meanwhile (ms)", "{:.0f}"),
    ("frame_to_frame_ms", "  first frame's callbacks to the next frame's (ms)", "{:.0f}"),
    ("rt_median_us", "round trip median (µs)", "{:.0f}"),
    ("rt_p99_us", "round trip p99 (µs)", "{:.0f}"),
    ("calls_per_s", "calls per second", "{:.0f}"),
    ("rt_batch_median_us", "  per call, page clock, batches (µs)", "{:.0f}"),
    ("memory_mib", "memory, PSS of all processes (MiB)", "{:.1f}"),
    ("memory_own_mib", "memory, the processes' own pages (MiB)", "{:.1f}"),
]


# The steps of the program's round trip, in the order a call passes them (webview_host_bench.cpp).
STEPS = [
    ("parse", "arrival to the message parsed"),
    ("command", "argument check, hand-off to a worker and the command"),
    ("answer_text", "the answer's text"),
    ("to_main_loop", "hand-off back to the main loop"),
    ("reply", "the answer handed to the page"),
    ("handler", "all of the above: arrival to the answer handed over"),
    ("page", "the page's side, to the next call's arrival"),
]


def print_steps(runs):
    print("\nround trip by step (median of each run's medians, µs; each run's in brackets):")
    for key, label in STEPS:
        for name in runs:
            values = [run["steps_us"][key] for run in runs[name] if key in run.get("steps_us", {})]
            if values:
                each = ", ".join(f"{value:.1f}" for value in values)
                print(f"  {name:7} {label:52} {statistics.median(values):7.1f}  [{each}]")


def median_of(runs, key):
    values = [run[key] for run in runs if run.get(key) is not None]
    return statistics.median(values) if values else None


def summarize(real_runs, bare_runs):
    real = {key: median_of(real_runs, key) for key, _, _ in FIGURES}
    bare = {key: median_of(bare_runs, key) for key, _, _ in FIGURES}
    goals = {
        "startup_ms": ("ratio", GOAL_STARTUP_RATIO),
        "rt_median_us": ("ratio", GOAL_MEDIAN_RATIO),
        "rt_p99_us": ("ratio", GOAL_P99_RATIO),
        "memory_mib": ("extra", GOAL_EXTRA_MIB),
        "memory_own_mib": ("extra", GOAL_EXTRA_MIB),
    }
    rows = []
    for key, label, fmt in FIGURES:
        r, b = real[key], bare[key]
        ratio = r / b if r is not None and b else None
        goal_text, met = "", ""
        if key in goals:
            kind, limit = goals[key]
            if kind == "ratio":
                goal_text = f"≤ {limit}× bare"
                met = "yes" if ratio is not None and ratio <= limit else "NO"
            else:
                goal_text = f"≤ bare + {limit:.0f} MiB"
                met = "yes" if r is not None and b is not None and r - b <= limit else "NO"
        extra = f" (+{r - b:.1f})" if key.startswith("memory") and r is not None and b is not None else ""
        rows.append((label, fmt.format(r) if r is not None else "-", fmt.format(b) if b is not None else "-",
                     (f"{ratio:.2f}" if ratio is not None else "-") + extra, goal_text, met))
    return real, bare, rows


def print_table(rows):
    headers = ("figure (median of runs)", "program", "bare", "program/bare", "goal", "met")
    widths = [max(len(str(row[i])) for row in [headers, *rows]) for i in range(len(headers))]
    for row in [headers, *rows]:
        print("  ".join(str(cell).ljust(widths[i]) if i == 0 else str(cell).rjust(widths[i])
                        for i, cell in enumerate(row)).rstrip())


def print_memory(real_runs, bare_runs):
    """Memory by process and by mapping kind, medians of the runs, program beside bare: where the extra is.
    PSS, and the processes' own pages when they could be read (see memory())."""
    own = all(run.get("memory_own_by_kind") for run in [*real_runs, *bare_runs])
    views = [("memory_by_process", "memory_by_kind")]
    if own:
        views.append(("memory_own_by_process", "memory_own_by_kind"))
    roles = list(dict.fromkeys(role for run in [*real_runs, *bare_runs] for role in run["memory_by_kind"]))

    def cells(totals_key, kinds_key, role, kind):
        def median(runs):
            if kind is None:
                return statistics.median(run[totals_key].get(role, 0.0) for run in runs)
            return statistics.median(run[kinds_key].get(role, {}).get(kind, 0.0) for run in runs)
        real, bare = median(real_runs), median(bare_runs)
        if kind == "threads":
            return [f"{real:.0f}", f"{bare:.0f}", f"{real - bare:+.0f}"], real
        return [f"{real:.1f}", f"{bare:.1f}", f"{real - bare:+.1f}"], max(real, bare)

    rows = []
    for role in roles:
        for kind in (None, *MEMORY_KINDS, "threads"):
            row, largest = [role if kind is None else f"  {kind}" + (" (count)" if kind == "threads" else "")], 0.0
            for totals_key, kinds_key in views:
                values, biggest = cells(totals_key, kinds_key, role, kind)
                row += values
                largest = max(largest, biggest)
            if kind in (None, "threads") or largest >= 0.05:
                rows.append(row)
    headers = ["memory by process and kind (MiB, median of runs)", "PSS: program", "bare", "extra"]
    if own:
        headers += ["own pages: program", "bare", "extra"]
    widths = [max(len(row[i]) for row in [headers, *rows]) for i in range(len(headers))]
    for row in [headers, *rows]:
        print("  ".join(cell.ljust(widths[i]) if i == 0 else cell.rjust(widths[i]) for i, cell in enumerate(row)))
    print("  (a thread's stack counts as a stack when the thread was waiting in a system call, else as anonymous;")
    print("  own pages: each page counted once in the processes that map it, whatever else on the machine maps it)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=str(REPO / "build" / "vkt-configurator"),
                        help="the configurator binary (default: build/vkt-configurator)")
    parser.add_argument("--program-args", default="--simulated-pedal",
                        help="its arguments (default: --simulated-pedal)")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each program (default 5)")
    parser.add_argument("--warmup-runs", type=int, default=1,
                        help="unmeasured runs of each first, to warm the disk cache (default 1)")
    parser.add_argument("--batches", type=int, default=200, help="timed batches of calls per run")
    parser.add_argument("--batch-size", type=int, default=50, help="sequential calls per batch")
    parser.add_argument("--warmup-batches", type=int, default=20, help="untimed batches first")
    parser.add_argument("--settle-ms", type=int, default=1000,
                        help="wait after the first frame before the calls, for the interface's own start")
    parser.add_argument("--timeout", type=float, default=180.0, help="seconds one run may take")
    parser.add_argument("--page-css", default="",
                        help="CSS added to the page as the measuring script starts, to see what a part of the "
                             "look costs the first frame (both windows get it)")
    parser.add_argument("--no-compositing", action="store_true",
                        help="run both windows with WebKit's compositing off: without a GPU its GL stack (llvmpipe) "
                             "weighs about 100 MiB in each window and moves by several MiB from run to run, which "
                             "hides what a page itself costs; with it off that shows to within about a MiB")
    parser.add_argument("--cpu-painting", action="store_true",
                        help="have both windows paint with Skia on the CPU (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1) "
                             "instead of through GL, which without a GPU is llvmpipe and keeps what Skia holds "
                             "for the GPU in process memory")
    parser.add_argument("--program-env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for the program alone, for example "
                             "WEBKIT_SKIA_ENABLE_CPU_RENDERING=0 to keep WebKit's GL painting where the program "
                             "would paint on the CPU (repeatable)")
    parser.add_argument("--first-start", action="store_true",
                        help="measure the program as on its first start, with the usage statistics question open "
                             "over the interface (by default it starts as an owner who has answered it, as every "
                             "start after the first does and the tests do)")
    parser.add_argument("--json", help="also write every run's figures to this file")
    parser.add_argument("--keep-logs", action="store_true", help="keep the programs' output (path printed)")
    args = parser.parse_args()

    program = Path(args.program)
    if not os.access(program, os.X_OK):
        fail(f"{program} is not an executable; build it first or pass --program")

    work = tempfile.mkdtemp(prefix="vkt-webview-bench-")
    xvfb, display, xvfb_pipe = start_xvfb()
    try:
        bare = build_bare(BENCH_DIR / "bare_webview.c", work)
        script = measuring_script(BENCH_DIR / "measure.js", work, args)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("VKT_", "WEBKIT_", "WAYLAND_"))}
        # Both programs keep their data, caches and logs in the scratch folder, never the user's.
        for variable, folder in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                                 ("XDG_STATE_HOME", "state"), ("XDG_CONFIG_HOME", "config")):
            env[variable] = os.path.join(work, folder)
            os.makedirs(env[variable], exist_ok=True)
        if not args.first_start:
            # The question's dialog and its overlay are layers of their own, several MiB of a first start only.
            answer_statistics_question(env["XDG_DATA_HOME"])
        env.update(DISPLAY=display, GDK_BACKEND="x11", VKT_BENCH="1", VKT_BENCH_HOLD="1",
                   VKT_BENCH_SCRIPT=str(script))
        if args.no_compositing:
            env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        if args.cpu_painting:
            env["WEBKIT_SKIA_ENABLE_CPU_RENDERING"] = "1"
        program_env = dict(item.split("=", 1) for item in args.program_env)
        programs = {"program": [str(program), *shlex.split(args.program_args)], "bare": [str(bare)]}
        log_path = Path(work) / "programs.log"
        runs = {"program": [], "bare": []}
        print(f"Xvfb {display}; {args.runs} runs of each after {args.warmup_runs} warm-up; "
              f"{args.batches} × {args.batch_size} calls per run"
              + ("; WebKit's compositing off" if args.no_compositing else "")
              + ("; Skia painting on the CPU" if args.cpu_painting else "")
              + ("; first start (usage statistics question open)" if args.first_start else "")
              + f"; load average {' '.join(open('/proc/loadavg').read().split()[:3])}")
        with open(log_path, "w") as log_file:
            for index in range(args.warmup_runs + args.runs):
                # Alternating keeps slow drifts of the machine from landing on one side only.
                for name, argv in programs.items():
                    log_file.write(f"--- {name} run {index}\n")
                    log_file.flush()
                    own_env = env if name == "bare" else {**env, **program_env}
                    figures = run_once(argv, own_env, args.timeout, log_file)
                    log_file.flush()
                    warmup = index < args.warmup_runs
                    if not warmup:
                        runs[name].append(figures)
                    print(f"  {'warm-up' if warmup else 'run ' + str(index - args.warmup_runs + 1)} "
                          f"{name:7}: start-up {figures['startup_ms']:.0f} ms, "
                          f"round trip median {figures['rt_median_us']:.0f} µs / "
                          f"p99 {figures['rt_p99_us']:.0f} µs, {figures['calls_per_s']:.0f} calls/s, "
                          f"memory {figures['memory_mib']:.1f} MiB"
                          + (f" (own pages {figures['memory_own_mib']:.1f})" if figures["memory_own_mib"] else ""),
                          flush=True)
        print(f"\nprogram answer to the call: {json.dumps(runs['program'][-1]['answer'])}")
        print("interface's own bridge calls (median of runs): "
              f"{median_of(runs['program'], 'calls_before_first_frame'):.0f} before the first frame, "
              f"{median_of(runs['program'], 'other_calls_in_batches'):.0f} during the timed calls")
        real, bare_figures, rows = summarize(runs["program"], runs["bare"])
        print()
        print_table(rows)
        print_steps(runs)
        print()
        print_memory(runs["program"], runs["bare"])
        if args.json:
            Path(args.json).write_text(json.dumps({"runs": runs, "median": {"program": real, "bare": bare_figures}},
                                                  indent=2))
        if args.keep_logs:
            print(f"\nlogs: {log_path}")
    finally:
        os.killpg(xvfb.pid, signal.SIGTERM)
        xvfb.wait()
        os.close(xvfb_pipe)
        if not args.keep_logs:
            subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    main()
