#!/usr/bin/env python3
"""The headless face under load: rounds of requests written all at once (a tenth of them malformed) with
the input ended right behind them, and one line far over the 1 MiB bound. Prints requests per second and
the program's peak resident memory for each; fails nothing."""
import argparse
import json
import os
import subprocess
import tempfile
import threading
import time

MALFORMED = ['not json', '[1, 2]', '{"id": "7", "cmd": "scan_for_devices"}', '{"id": 1}',
             '{"id": 1, "cmd": "scan_for_devices", "args": 5}']


def request_lines(count):
    lines = []
    for index in range(count):
        if index % 10 == 9:
            lines.append(MALFORMED[(index // 10) % len(MALFORMED)])
        else:
            cmd = "scan_for_devices" if index % 2 else "read_live_values"
            lines.append(json.dumps({"id": index, "cmd": cmd}))
    return ("\n".join(lines) + "\n").encode()


def peak_resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def run(binary, env, chunks, expected_answers, first_answer_ends_it=False):
    """Writes `chunks` on a thread of their own, reads answers until `expected_answers` came, then takes
    the peak memory before ending the input. Answers (seconds, peak MiB, exit code)."""
    core = subprocess.Popen([binary, "--headless", "--simulated-pedal"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    time.sleep(0.3)  # start-up is not part of the figure
    start = time.perf_counter()

    def write():
        for chunk in chunks():
            core.stdin.write(chunk)
        core.stdin.flush()

    writer = threading.Thread(target=write)
    writer.start()
    answers = 0
    while answers < expected_answers:
        line = core.stdout.readline()
        if not line:
            break
        # Events (the application update's state at start) come on the same output.
        if line.startswith(b'{"id"'):
            answers += 1
    elapsed = time.perf_counter() - start
    writer.join()
    peak = peak_resident_mib(core.pid)
    core.stdin.close()
    code = core.wait(timeout=60)
    return elapsed, peak, code, answers


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "../../build/vkt-configurator"))
    parser.add_argument("--rounds", default="10000,100000", help="request counts, comma-separated")
    parser.add_argument("--long-line-mib", type=int, default=256)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_STATE_HOME=home, XDG_DATA_HOME=home, XDG_CACHE_HOME=home)
        idle_core = subprocess.Popen([args.binary, "--headless", "--simulated-pedal"], stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        time.sleep(1)
        idle = peak_resident_mib(idle_core.pid)
        idle_core.stdin.close()
        idle_core.wait(timeout=30)
        print(f"{'load':<40} {'requests/s':>11} {'peak RSS':>10} {'exit':>5}")
        print(f"{'started, no requests':<40} {'':>11} {idle:>7.1f} MiB {'':>5}")
        for count in (int(value) for value in args.rounds.split(",")):
            data = request_lines(count)
            elapsed, peak, code, answers = run(args.binary, env, lambda: [data], count)
            label = f"{count:,} at once, a tenth malformed"
            print(f"{label:<40} {answers / elapsed:>11.0f} {peak:>7.1f} MiB {code:>5}")

        block = b"x" * (1 << 20)

        def long_line():
            yield b'{"id": 1, "cmd": "scan_for_devices", "args": {"pad": "'
            for _ in range(args.long_line_mib):
                yield block
            yield b'"}}\n{"id": 2, "cmd": "scan_for_devices"}\n'

        elapsed, peak, code, _ = run(args.binary, env, long_line, 2)
        label = f"one line of {args.long_line_mib} MiB, then one request"
        print(f"{label:<40} {args.long_line_mib / elapsed:>7.0f} MiB/s {peak:>7.1f} MiB {code:>5}")


if __name__ == "__main__":
    main()
