#!/usr/bin/env python3
"""Start-up figures: the program beside a minimal Qt WebEngine window.

Usage (inside an X server):
    python3 bench/app_startup.py BUILD/bin/Vornex7 BUILD/bin/app_startup_ref [runs]

Both load the same page from a loopback server. For each run it reports
  ready     ms from process start until the program's top bar is enabled, as
            stamped in its log (reference: its view is in place and its event
            loop runs, as read from its output),
  request   ms from process start until the page's request reaches the server,
  rss, pss  MB of the whole process tree (browser and engine sub-processes),
            3 s after the page has loaded.
The program runs from a temporary copy so that its folders and log stay out
of the build tree.
"""
import http.server
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PAGE = b"<html><head><title>Bench</title></head><body><h1>Bench page</h1></body></html>"


class Handler(http.server.BaseHTTPRequestHandler):
    first_request = None

    def do_GET(self):
        if Handler.first_request is None:
            Handler.first_request = time.monotonic()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


def tree(pid):
    parents = {}
    for e in os.listdir("/proc"):
        if e.isdigit():
            try:
                stat = open(f"/proc/{e}/stat").read()
                parents[int(e)] = int(stat[stat.rindex(")") + 2:].split()[1])
            except OSError:
                pass
    out = [pid]
    for p in parents:
        q = parents[p]
        while q > 1:
            if q == pid:
                out.append(p)
                break
            q = parents.get(q, 0)
    return out


def memory_mb(pid):
    rss = pss = 0
    for p in tree(pid):
        try:
            for line in open(f"/proc/{p}/smaps_rollup"):
                if line.startswith("Rss:"):
                    rss += int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss += int(line.split()[1])
        except OSError:
            pass
    return rss / 1024, pss / 1024, len(tree(pid))


LOG_TIME = re.compile(rb"^\[\d+:\d+:\d{4}/(\d\d)(\d\d)(\d\d)\.(\d{6}):")


def logged_at(line):
    """The monotonic time of a log line, from its wall-clock stamp."""
    m = LOG_TIME.match(line)
    if not m:
        return time.monotonic()
    now = time.time()
    day = time.mktime(time.localtime(now)[:3] + (0, 0, 0, 0, 0, -1))
    stamp = day + int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3]) + int(m[4]) / 1e6
    return time.monotonic() - (now - stamp)


def run(cmd, env, ready_check, timeout=30):
    Handler.first_request = None
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            start_new_session=True, cwd=tempfile.gettempdir())
    ready = None
    lines = []
    threading.Thread(target=lambda: [lines.append((time.monotonic(), l)) for l in proc.stdout],
                     daemon=True).start()
    while time.monotonic() - t0 < timeout:
        if ready is None:
            ready = ready_check(lines)
        if ready is not None and Handler.first_request is not None:
            break
        time.sleep(0.005)
    time.sleep(3)
    rss, pss, nproc = memory_mb(proc.pid)
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    # The next start does not share the machine with this one's teardown.
    time.sleep(1.5)
    req = Handler.first_request
    return ((ready - t0) * 1000 if ready else float("nan"),
            (req - t0) * 1000 if req else float("nan"), rss, pss, nproc)


def main():
    program, reference = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/bench"

    work = tempfile.mkdtemp(prefix="vx-startup-")
    exe = os.path.join(work, "Vornex7")
    shutil.copy2(program, exe)
    log = os.path.join(work, "debug.log")

    def program_ready(_lines):
        # The time the line carries (ms), not the time this loop finds it in the file.
        try:
            with open(log, "rb") as f:
                for line in f:
                    if b"top bar enabled" in line:
                        return logged_at(line)
        except OSError:
            pass
        return None

    def reference_ready(lines):
        for t, l in lines:
            if b"view ready" in l:
                return t
        return None

    env = dict(os.environ, VORNEX7_START_URL=url)
    env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
    rows = {"Vornex7": [], "reference": []}
    for _ in range(runs):
        if os.path.exists(log):
            os.remove(log)
        rows["Vornex7"].append(run([exe], env, program_ready))
        rows["reference"].append(run([reference, url], env, reference_ready))

    print(f"{'':10} {'ready ms':>9} {'request ms':>10} {'RSS MB':>8} {'PSS MB':>8} {'procs':>5}")
    for name, rs in rows.items():
        for r in rs:
            print(f"{name:10} {r[0]:9.0f} {r[1]:10.0f} {r[2]:8.1f} {r[3]:8.1f} {r[4]:5d}")
        med = [statistics.median(c) for c in zip(*rs)]
        print(f"{name + ' med':10} {med[0]:9.0f} {med[1]:10.0f} {med[2]:8.1f} {med[3]:8.1f} {med[4]:5.0f}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
