#!/usr/bin/env python3
"""read_live_values through the headless face: calls per second one at a time (as the interface polls)
and with many in flight, against the simulated pedal. Prints figures; fails nothing."""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "../../build/vkt-configurator"))
    parser.add_argument("--calls", type=int, default=5000)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_STATE_HOME=home, XDG_DATA_HOME=home, XDG_CACHE_HOME=home)
        core = subprocess.Popen([args.binary, "--headless", "--simulated-pedal"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True, bufsize=1)
        next_id = 0

        def send(cmd, cmd_args=None):
            nonlocal next_id
            next_id += 1
            core.stdin.write(json.dumps({"id": next_id, "cmd": cmd, "args": cmd_args or {}}) + "\n")
            core.stdin.flush()
            return next_id

        def answer():
            return json.loads(core.stdout.readline())

        send("connect_device", {"vid": 1155, "pid": 42357})
        if "ok" not in answer():
            sys.exit("could not connect to the simulated pedal")

        start = time.perf_counter()
        no_data = 0
        for _ in range(args.calls):
            send("read_live_values")
            if "error" in answer():
                no_data += 1
        one_at_a_time = args.calls / (time.perf_counter() - start)

        start = time.perf_counter()
        for _ in range(args.calls):
            send("read_live_values")
        for _ in range(args.calls):
            answer()
        in_flight = args.calls / (time.perf_counter() - start)

        core.stdin.close()
        core.wait(timeout=30)

    print(f"read_live_values through the headless face, one at a time: {one_at_a_time:8.0f} calls/s "
          f"({no_data} answered \"No data received\")")
    print(f"read_live_values through the headless face, all in flight:  {in_flight:8.0f} calls/s")
    print("(the simulated pedal sends one input report per 1 ms USB frame, as the real one does)")


if __name__ == "__main__":
    main()
