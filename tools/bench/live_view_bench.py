#!/usr/bin/env python3
"""The live-view benchmark: the dashboard's live meters in the program's real window, under Xvfb.

Each run starts the program with the simulated pedal and its bench hook (VKT_BENCH=1,
core/webview_host_bench.cpp) injecting tools/bench/live_view_measure.js, which connects from Setup and
measures, in that one run, the live dashboard, then the same with a curve node dragged every frame in the
editor over it, and then a control: the same meter elements updated every frame by the page itself, without
calling the core; and last a bare page: the interface taken off the page and one bar moved by a transform
every frame, nothing else. Printed per run and as the median of runs:

  frames per second     live against the bare page (goal: live at least 0.9x bare: the dashboard's own
                        drawing must not cost frames), live against control (goal: at least 0.98x: the
                        live loop must not cost frames), and dragging against live (goal: dragging at least
                        0.98x live: the drag must not slow the live view)
  drag frames           the share of the drag phase's frames that showed a new curve, a moved live marker
                        and a new meter value behind the editor
  fresh frames          share of the live phase's frames painted with values newer than the frame before
                        (goal: all)
  polls per second      read_live_values calls of the live loop
  age when painted      from sending the poll whose values a frame shows to that frame (goal: at most one
                        frame plus 2 ms); the frame is the control's median frame interval. Values handed to
                        the view in a frame's callbacks are painted by that frame, others by the next. Under
                        load single frames run long, and a value can be no younger than the frame it waited
                        through; so also the age beyond each frame's own interval (goal: at most 2 ms)
  main thread           the share of each phase the program's main thread (the window's) spent on the CPU,
                        and the difference per poll: the bridge call's cost to that thread

Times are the page's performance.now() and frame time stamps, which WebKit rounds to a millisecond.
Usage: tools/bench/live_view_bench.py [--program build/vkt-configurator] [--runs 3] [--phase-ms 10000]
                                     [--page-css 'CSS added to the page before measuring']
--page-css is for finding what a frame costs: run with a part of the look taken away (for example
'* { box-shadow: none !important }') and compare the live frame rate against the bare page's.
Needs Xvfb. Runs WebKitGTK without compositing (see --webkit-default). Figures only: the goals are printed
beside them and never make the script fail.
"""

import argparse
import bisect
import json
import os
import queue
import re
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from webview_bench import LINE_PREFIX, REPO, answer_statistics_question, fail, percentile, start_xvfb  # noqa: E402

BENCH_DIR = Path(__file__).resolve().parent
GOAL_FPS_RATIO = 0.98
GOAL_BARE_RATIO = 0.9
GOAL_FRESH_SHARE = 1.0
GOAL_AGE_SLACK_MS = 2.0
GOAL_DRAG_RATIO = 0.98


def measuring_script(out_dir, args):
    text = (BENCH_DIR / "live_view_measure.js").read_text()
    config = (f"const CONFIG = {{ settleMs: {args.settle_ms}, phaseMs: {args.phase_ms}, "
              f"pageCss: {json.dumps(args.page_css)} }};")
    text, count = re.subn(r"const CONFIG = \{[^}]*\};", lambda _: config, text, count=1)
    if count != 1:
        fail("live_view_measure.js has no CONFIG line to set")
    path = Path(out_dir) / "live_view_measure.js"
    path.write_text(text)
    return path


def run_program(argv, env, timeout, log_file):
    """Runs the program to its report line; returns the page's figures."""
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=log_file, start_new_session=True, text=True, bufsize=1)
    lines = queue.Queue()

    def read_lines():
        for line in process.stdout:
            if line.startswith(LINE_PREFIX):
                lines.put(line)
            else:
                log_file.write(line)
        lines.put(None)

    threading.Thread(target=read_lines, daemon=True).start()
    try:
        report = lines.get(timeout=timeout)
    except queue.Empty:
        report = None
    try:
        process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    if report is None:
        raise RuntimeError(f"{argv[0]} gave no report within {timeout} s (exit status {process.returncode})")
    line = json.loads(report[len(LINE_PREFIX):])
    page = line.get("page") or {}
    if "failed" in page:
        raise RuntimeError(f"the measuring script failed: {page['failed']}")
    page["phases"] = line.get("phases") or {}
    return page


def frame_rate(frames):
    return (len(frames) - 1) * 1000.0 / (frames[-1] - frames[0]) if len(frames) > 1 else 0.0


def frame_interval(frames):
    return statistics.median(b - a for a, b in zip(frames, frames[1:]))


def live_figures(live, frame_ms):
    """Fresh frames and the age of the values each frame shows first, from the live phase's records."""
    frames = live["frames"]
    # The frame that paints each update: the one whose callbacks made it, or else the first to begin after it
    # (values handed over after a frame began are drawn by the next one).
    newest = {}
    for update in sorted(live["updates"], key=lambda u: u["at"]):
        if update["sent"] is None:
            continue
        if update.get("frame") is not None:
            index = bisect.bisect_left(frames, update["frame"])
            if index == len(frames) or frames[index] != update["frame"]:
                index = bisect.bisect_right(frames, update["at"])
        else:
            index = bisect.bisect_right(frames, update["at"])
        if index < len(frames):
            newest[index] = update
    fresh = 0
    ages = []
    # How much older than the frame's own interval each frame's values are: a poll sent as the frame before
    # began and answered within it gives 0, whatever the frames' pace on a loaded machine.
    beyond = []
    # Frame 0 has no frame before it to be fresher than.
    for index in range(1, len(frames)):
        update = newest.get(index)
        if update is not None:
            fresh += 1
            ages.append(frames[index] - update["sent"])
            beyond.append(ages[-1] - (frames[index] - frames[index - 1]))
    polls = live["polls"]
    seconds = (live["ended"] - live["started"]) / 1000.0
    trips = [answered - sent for sent, answered in polls if answered is not None]
    return {
        "fresh_share": fresh / max(1, len(frames) - 1),
        "stale_frames": (len(frames) - 1) - fresh,
        "polls_per_s": len(polls) / seconds,
        "poll_round_trip_ms": statistics.median(trips) if trips else None,
        "age_median_ms": statistics.median(ages) if ages else None,
        "age_p99_ms": percentile(ages, 0.99) if ages else None,
        "age_max_ms": max(ages) if ages else None,
        "age_goal_ms": frame_ms + GOAL_AGE_SLACK_MS,
        "age_beyond_frame_p99_ms": percentile(beyond, 0.99) if beyond else None,
        "within_own_frame_share": sum(1 for b in beyond if b <= GOAL_AGE_SLACK_MS) / max(1, len(frames) - 1),
    }


def main_thread_share(phase):
    """The share of the phase's wall time the program's main thread spent on the CPU."""
    wall = phase["end_ns"] - phase["start_ns"]
    return (phase["end_main_thread_cpu_ns"] - phase["start_main_thread_cpu_ns"]) / wall if wall else 0.0


def drawn_share(phase, frames):
    """How much of the view the window redrew per frame of the phase, as a share of the view's area."""
    if "end_drawn_px" not in phase or not phase.get("view_px") or len(frames) < 2:
        return None
    return (phase["end_drawn_px"] - phase["start_drawn_px"]) / phase["view_px"] / (len(frames) - 1)


def figures_of(page):
    live, control = page["live"], page["control"]
    phases = page["phases"]
    control_fps = frame_rate(control["frames"])
    live_fps = frame_rate(live["frames"])
    frame_ms = frame_interval(control["frames"])
    figures = {
        "live_fps": live_fps,
        "control_fps": control_fps,
        "fps_ratio": live_fps / control_fps if control_fps else 0.0,
        "frame_ms": frame_ms,
        "has_focus": live["hasFocus"],
        "hidden": live["hidden"],
    }
    figures.update(live_figures(live, frame_ms))
    figures["main_thread_live"] = main_thread_share(phases["live"])
    figures["drawn_live"] = drawn_share(phases["live"], live["frames"])
    figures["drawn_control"] = drawn_share(phases["control"], control["frames"])
    figures["main_thread_control"] = main_thread_share(phases["control"])
    # What one poll costs the main thread beyond drawing: its share of the difference between the phases.
    extra_ms_per_s = (figures["main_thread_live"] - figures["main_thread_control"]) * 1000.0
    figures["main_thread_us_per_poll"] = extra_ms_per_s * 1000.0 / figures["polls_per_s"] if figures["polls_per_s"] else 0.0
    if page.get("bare"):
        bare_fps = frame_rate(page["bare"]["frames"])
        figures["bare_fps"] = bare_fps
        figures["bare_ratio"] = live_fps / bare_fps if bare_fps else 0.0
        figures["control_bare_ratio"] = control_fps / bare_fps if bare_fps else 0.0
        figures["main_thread_bare"] = main_thread_share(phases["bare"])
        figures["drawn_bare"] = drawn_share(phases["bare"], page["bare"]["frames"])
    if page.get("drag"):
        figures.update(drag_figures(page["drag"], live_fps))
        figures["main_thread_drag"] = main_thread_share(phases["drag"])
    return figures


def drag_figures(drag, live_fps):
    """Frames of the drag phase and how many of them showed each of its moving parts anew."""
    frames = drag["frames"]
    shown = max(1, len(frames) - 1)
    fps = frame_rate(frames)
    return {
        "drag_fps": fps,
        "drag_ratio": fps / live_fps if live_fps else 0.0,
        "drag_curve_share": drag["changes"]["curve"] / shown,
        "drag_marker_share": drag["changes"]["marker"] / shown,
        "drag_meter_share": drag["changes"]["meter"] / shown,
    }


ROWS = [
    # key, label, format, goal text, goal check
    ("live_fps", "frames per second, live", "{:.1f}", "", None),
    ("control_fps", "frames per second, control", "{:.1f}", "", None),
    ("bare_fps", "frames per second, bare page (one bar, a transform)", "{:.1f}", "", None),
    ("bare_ratio", "live / bare page", "{:.3f}", f"≥ {GOAL_BARE_RATIO}", lambda v, f: v >= GOAL_BARE_RATIO),
    ("control_bare_ratio", "  control / bare page", "{:.3f}", "", None),
    ("fps_ratio", "live / control", "{:.3f}", f"≥ {GOAL_FPS_RATIO}", lambda v, f: v >= GOAL_FPS_RATIO),
    ("fresh_share", "frames painted with fresh values", "{:.2%}", "all",
     lambda v, f: v >= GOAL_FRESH_SHARE),
    ("stale_frames", "  frames that repeated old values", "{:.0f}", "", None),
    ("polls_per_s", "polls per second", "{:.1f}", "", None),
    ("poll_round_trip_ms", "  poll round trip, median (ms)", "{:.2f}", "", None),
    ("age_median_ms", "age of the values when painted, median (ms)", "{:.1f}", "", None),
    ("age_p99_ms", "age of the values when painted, p99 (ms)", "{:.1f}", "≤ frame + 2 ms",
     lambda v, f: v <= f["age_goal_ms"]),
    ("age_max_ms", "age of the values when painted, max (ms)", "{:.1f}", "", None),
    ("age_beyond_frame_p99_ms", "  age beyond the frame's own interval, p99 (ms)", "{:.1f}",
     f"≤ {GOAL_AGE_SLACK_MS:.0f} ms", lambda v, f: v <= GOAL_AGE_SLACK_MS),
    ("within_own_frame_share", "  frames with new values at most their own interval + 2 ms old", "{:.2%}", "", None),
    ("frame_ms", "  frame interval, control median (ms)", "{:.2f}", "", None),
    ("main_thread_live", "program main thread busy, live", "{:.1%}", "", None),
    ("main_thread_control", "program main thread busy, control", "{:.1%}", "", None),
    ("main_thread_bare", "program main thread busy, bare page", "{:.1%}", "", None),
    ("drawn_live", "window area redrawn per frame, live", "{:.1%}", "", None),
    ("drawn_control", "window area redrawn per frame, control", "{:.1%}", "", None),
    ("drawn_bare", "window area redrawn per frame, bare page", "{:.1%}", "", None),
    ("main_thread_us_per_poll", "  main thread per poll, live minus control (µs)", "{:.0f}", "", None),
    ("drag_fps", "frames per second, dragging a node over the live view", "{:.1f}", "", None),
    ("drag_ratio", "dragging / live", "{:.3f}", f"≥ {GOAL_DRAG_RATIO}", lambda v, f: v >= GOAL_DRAG_RATIO),
    ("drag_curve_share", "  drag frames with the curve redrawn", "{:.2%}", "", None),
    ("drag_marker_share", "  drag frames with the live marker moved", "{:.2%}", "", None),
    ("drag_meter_share", "  drag frames with a new meter value behind the editor", "{:.2%}", "", None),
    ("main_thread_drag", "program main thread busy, dragging", "{:.1%}", "", None),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=str(REPO / "build" / "vkt-configurator"),
                        help="the configurator binary (default: build/vkt-configurator)")
    parser.add_argument("--program-args", default="--simulated-pedal",
                        help="its arguments (default: --simulated-pedal)")
    parser.add_argument("--runs", type=int, default=3, help="measured runs (default 3)")
    parser.add_argument("--phase-ms", type=int, default=10000, help="length of each phase (default 10000)")
    parser.add_argument("--settle-ms", type=int, default=2000,
                        help="wait after the live values start before measuring (default 2000)")
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds one run may take")
    parser.add_argument("--page-css", default="",
                        help="CSS added to the page before measuring, to see what a part of the look costs")
    parser.add_argument("--webkit-default", action="store_true",
                        help="leave WebKitGTK's compositing mode as it is (under Xvfb it hardly draws frames)")
    parser.add_argument("--first-start", action="store_true",
                        help="measure as on the program's first start, with the usage statistics question open over "
                             "the dashboard (by default it starts as an owner who has answered it)")
    parser.add_argument("--json", help="also write every run's figures to this file")
    parser.add_argument("--keep-logs", action="store_true", help="keep the program's output (path printed)")
    args = parser.parse_args()

    program = Path(args.program)
    if not os.access(program, os.X_OK):
        fail(f"{program} is not an executable; build it first or pass --program")

    work = tempfile.mkdtemp(prefix="vkt-live-view-bench-")
    xvfb, display, xvfb_pipe = start_xvfb()
    try:
        script = measuring_script(work, args)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("VKT_", "WEBKIT_", "WAYLAND_"))}
        for variable, folder in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                                 ("XDG_STATE_HOME", "state"), ("XDG_CONFIG_HOME", "config")):
            env[variable] = os.path.join(work, folder)
            os.makedirs(env[variable], exist_ok=True)
        if not args.first_start:
            # Its dialog and the overlay under it would stay over the dashboard for the whole run.
            answer_statistics_question(env["XDG_DATA_HOME"])
        env.update(DISPLAY=display, GDK_BACKEND="x11", VKT_BENCH="1", VKT_BENCH_SCRIPT=str(script))
        if not args.webkit_default:
            # Without a GPU, WebKitGTK 2.50's default drawing path under Xvfb draws only a few frames a
            # second, whatever the page does; without compositing it draws every frame, as a desktop does.
            env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        argv = [str(program), *shlex.split(args.program_args)]
        log_path = Path(work) / "program.log"
        runs = []
        print(f"Xvfb {display}; {args.runs} runs; live, drag and control phases of {args.phase_ms} ms each")
        with open(log_path, "w") as log_file:
            for index in range(args.runs):
                log_file.write(f"--- run {index}\n")
                log_file.flush()
                figures = figures_of(run_program(argv, env, args.timeout, log_file))
                runs.append(figures)
                dragging = f"{figures['drag_fps']:.1f} dragging / " if "drag_fps" in figures else ""
                print(f"  run {index + 1}: {figures['live_fps']:.1f} fps live / {dragging}"
                      f"{figures['control_fps']:.1f} control / {figures.get('bare_fps', 0):.1f} bare, "
                      f"{figures['fresh_share']:.2%} fresh, "
                      f"{figures['polls_per_s']:.1f} polls/s, "
                      f"age median {figures['age_median_ms']:.1f} ms, max {figures['age_max_ms']:.1f} ms"
                      + ("" if figures["has_focus"] else " (the window had no focus)"), flush=True)
        median = {key: statistics.median(run[key] for run in runs) for key, *_ in ROWS if key in runs[0]}
        median["age_goal_ms"] = statistics.median(run["age_goal_ms"] for run in runs)
        print()
        table = [("figure (median of runs)", "value", "goal", "met")]
        for key, label, fmt, goal, check in ROWS:
            if key not in median:
                continue
            value = median[key]
            met = ("yes" if check(value, median) else "NO") if check else ""
            table.append((label, fmt.format(value), goal, met))
        widths = [max(len(row[i]) for row in table) for i in range(4)]
        for row in table:
            print("  ".join(cell.ljust(widths[i]) if i == 0 else cell.rjust(widths[i])
                            for i, cell in enumerate(row)).rstrip())
        if not all(run["has_focus"] for run in runs):
            print("\nnote: the window had no keyboard focus in some runs, so the live loop ran at its background rate")
        if args.json:
            Path(args.json).write_text(json.dumps({"runs": runs, "median": median}, indent=2))
        if args.keep_logs:
            print(f"\nlog: {log_path}")
    finally:
        os.killpg(xvfb.pid, signal.SIGTERM)
        xvfb.wait()
        os.close(xvfb_pipe)
        if not args.keep_logs:
            subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    main()
