#!/usr/bin/python3
"""The user's waits: click-to-outcome times of the real program on the local
cloud, each beside the time the same bytes take with curl on the same store.

Run it through bench/wait_bench.sh, which builds the program, starts a local
cloud of the bench's own, a private X server and a private accessibility bus,
and then runs this script. By hand (inside an X server with no window manager,
under tests/a11y/with-atspi.sh, with the cloud's deployment values exported):

    wait_bench.py --program BUILD/bin/Vornex7 --home HOME [--reps N] [--keys N]
                  [--only kx5,upload,download,capture,signin]

The program runs from a copy in a temporary folder (its Default.ini and
Download folder beside it) under openbox on the X server, with the local
cloud's start page. Every control is found over the accessibility bus by its
role and accessible name (tests/a11y/vxatspi.py) and pressed with a real click
(xdotool) at the middle of its extents as the bus reports them, so the bench
does not depend on the layout of the day. The clock starts just before the
click is sent; the outcome is polled every 10 ms.

What "outcome" means for each figure:

  kx5 download    "다운로드" in the drawing-file window ("KX5 클라우드") on the
                  demo drawing "1층 평면도.KX5" (7,365 bytes), signed in as
                  demo / drawing7. told: the status line reads the success
                  notice ("다운로드: <path>, ..."; the toast sets the status
                  line in the same step). file: the local file is in the
                  Download folder with all its bytes. curl: a signed GET of
                  the same object into a file.
  pdf upload      "업로드" in the PDF window ("PDF 클라우드") on a local PDF of
                  1.9 MB. told: the status line reads "<name> 업로드 완료".
                  curl: a signed PUT of the same file (with the sha256sum pass
                  that signing the payload needs, as bench/cloud_bench.sh).
  pdf download    "다운로드" in the PDF window on a cloud PDF of 1.9 MB. told:
                  the status line reads "<path> 다운로드". file: as above.
                  curl: a signed GET into a file.
  capture         "PDF 화면캡처" in the tool bar with a drawing in the viewer.
                  told: a dialog window of the program is mapped on the X
                  server (a new top-level client of type dialog); its text is
                  then checked over the bus to be the question ("...지금 뷰잉
                  하겠습니까?") and answered No. file: a new PDF file in the
                  Download folder ends with its "%%EOF" line (the engine's PDF
                  written). No curl figure: nothing is transferred.
  sign-in         "로그인" in the drawing-file window, for a second account (ID
                  bench10000, password many7) whose folder holds 10,000
                  drawings (stored once, kept in the cloud). The window is
                  shown anew before each run (its grid blank). told: the grid
                  "KX5 파일 목록" has 10,000 rows, the last one the last name.
                  curl: the two listings the sign-in makes, the top level of
                  the bucket and the user's folder in pages of 1,000.

Between runs the bench puts things back as a user would (the window signed in
again, a row clicked, the local or cloud copy removed so no question is
asked) and pauses a moment so no toast or list refresh of the run before is
pending. Each run alternates whether the program or curl goes first. Printed:
median, min and max in milliseconds, the ratio of the medians and the median
of the per-run ratios ("paired": the two sides of one run meet about the
same machine load).

A message box that shows during a wait (an error, a question the bench did
not expect) stops the bench with its text: a failure never becomes a figure.
The program runs with its accessibility bridge on, as a screen reader's user
has it; without one it may be a little faster.
"""

import argparse
import ctypes
import hashlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # nothing left in the source tree by the imports below
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "a11y"))
sys.path.insert(0, os.path.join(ROOT, "deploy", "python"))
import vxatspi as a  # noqa: E402
import pyatspi  # noqa: E402
from vxlocal import demodata  # noqa: E402
from vxlocal import s3 as vxs3  # noqa: E402

BUCKET = "7kx3-user"
KEY = vxs3.ACCESS_KEY
SECRET = vxs3.SECRET_KEY
SIGV4 = "aws:amz:ap-northeast-2:s3"
EMPTY_HASH = hashlib.sha256(b"").hexdigest()

DEMO_ID, DEMO_PW = "demo", "drawing7"
DEMO_FOLDER = f"{DEMO_ID}_{DEMO_PW}/"
DRAWING = "1층 평면도.KX5"
MANY_PW = "many7"  # the second account is "bench<count>", its folder "bench<count>_many7/"
UP_NAME = "bench upload.pdf"
DOWN_NAME = "bench download.PDF"
PDF_BYTES = 1_900_000

CAPTION = "KX5Browser (스캔 전용 웹브라우저)"
KX5_WINDOW, PDF_WINDOW = "KX5 클라우드", "PDF 클라우드"
KX5_SIGNED_IN = "Login 조회 완료"
PDF_SIGNED_IN = "PDF 리스트 가져오기"
QUESTION_END = "지금 뷰잉 하겠습니까?"

POLL = 0.01
PAUSE = 1.5       # after an outcome: the toast and the delayed list refresh pass
TIMEOUT = 300.0   # an outcome that takes longer counts as a failed run


def say(text):
    print(f"wait_bench: {text}", file=sys.stderr, flush=True)


# --------------------------------------------------------------------------- X

class XScreen:
    """The window manager's view of the program, read with Xlib (ctypes)."""

    def __init__(self):
        x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x = x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Windows come and go while we look: errors about vanished windows are expected.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._handler = handler_type(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.d = x.XOpenDisplay(None)
        if not self.d:
            raise RuntimeError("cannot open the X display")
        self.root = x.XDefaultRootWindow(self.d)
        self._atoms = {}

    def close(self):
        if self.d:
            self.x.XCloseDisplay(self.d)
            self.d = None

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.x.XInternAtom(self.d, name.encode(), 0)
        return self._atoms[name]

    def _prop(self, window, name, type_name):
        actual, fmt = ctypes.c_ulong(), ctypes.c_int()
        n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        ok = self.x.XGetWindowProperty(self.d, window, self.atom(name), 0, 65536, 0,
                                       self.atom(type_name), ctypes.byref(actual),
                                       ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after),
                                       ctypes.byref(data))
        if ok != 0 or not data.value:
            return fmt.value, b"", 0
        try:
            if fmt.value == 32:  # 32-bit items come as C longs
                size = n.value * ctypes.sizeof(ctypes.c_ulong)
            else:
                size = n.value * fmt.value // 8
            return fmt.value, ctypes.string_at(data.value, size), n.value
        finally:
            self.x.XFree(data)

    def longs(self, window, name, type_name):
        fmt, raw, n = self._prop(window, name, type_name)
        if fmt != 32:
            return []
        return list((ctypes.c_ulong * n).from_buffer_copy(raw))

    def title(self, window):
        fmt, raw, _ = self._prop(window, "_NET_WM_NAME", "UTF8_STRING")
        return raw.decode("utf-8", "replace") if fmt == 8 else ""

    def manager_running(self):
        return bool(self.longs(self.root, "_NET_SUPPORTING_WM_CHECK", "WINDOW"))

    def dialogs(self, pid):
        """The managed dialog windows of process `pid` (the manager lists mapped
        clients only)."""
        self.x.XSync(self.d, 0)
        dialog = self.atom("_NET_WM_WINDOW_TYPE_DIALOG")
        out = []
        for w in self.longs(self.root, "_NET_CLIENT_LIST", "WINDOW"):
            if self.longs(w, "_NET_WM_PID", "CARDINAL")[:1] != [pid]:
                continue
            if dialog in self.longs(w, "_NET_WM_WINDOW_TYPE", "ATOM"):
                out.append(w)
        return out


def shot(name):
    """A picture of the screen into $VX_SCREENSHOT_DIR/`name`, when that is set."""
    folder = os.environ.get("VX_SCREENSHOT_DIR")
    if folder:
        subprocess.run(["import", "-window", "root", os.path.join(folder, name)])


def xdotool(*args):
    subprocess.run(["xdotool", *[str(v) for v in args]], check=True)


# --------------------------------------------------------------------------- the store

def enc(text):
    return vxs3.uri_encode(text, False)


def object_url(port, key):
    return f"http://{BUCKET}.localhost:{port}/{vxs3.uri_encode(key, True)}"


def curl_get(port, key, out):
    subprocess.run(["curl", "-sSf", "--aws-sigv4", SIGV4, "--user", f"{KEY}:{SECRET}",
                    "-H", f"x-amz-content-sha256: {EMPTY_HASH}", "-o", out,
                    object_url(port, key)], check=True)


CURL_PUT = ('h=$(sha256sum "$1" | cut -d" " -f1)\n'
            'exec curl -sSf -o /dev/null --aws-sigv4 "$3" --user "$4" -H "x-amz-acl: private" '
            '-H "x-amz-content-sha256: $h" -T "$1" "$2"')


def curl_put(port, path, key):
    subprocess.run(["bash", "-c", CURL_PUT, "_", path, object_url(port, key), SIGV4,
                    f"{KEY}:{SECRET}"], check=True)


def curl_delete(port, key):
    subprocess.run(["curl", "-sS", "-o", "/dev/null", "-X", "DELETE", "--aws-sigv4", SIGV4,
                    "--user", f"{KEY}:{SECRET}", "-H", f"x-amz-content-sha256: {EMPTY_HASH}",
                    object_url(port, key)], check=True)


def curl_list(port, prefix):
    """Lists one level the way the program does (delimiter "/", keys URL-encoded,
    page after page from the marker); returns (keys, common prefixes)."""
    keys, prefixes, marker = [], [], ""
    while True:
        q = [("delimiter", "/"), ("encoding-type", "url"), ("prefix", prefix)]
        if marker:
            q.append(("marker", marker))
        query = "&".join(f"{enc(k)}={enc(v)}" for k, v in sorted(q))
        body = subprocess.run(
            ["curl", "-sSf", "--aws-sigv4", SIGV4, "--user", f"{KEY}:{SECRET}",
             "-H", f"x-amz-content-sha256: {EMPTY_HASH}",
             f"http://{BUCKET}.localhost:{port}/?{query}"],
            check=True, capture_output=True).stdout.decode("utf-8")
        page = [urllib.parse.unquote(k) for k in re.findall(r"<Key>([^<]*)</Key>", body)]
        pre = [urllib.parse.unquote(p) for p in
               re.findall(r"<CommonPrefixes><Prefix>([^<]*)</Prefix>", body)]
        keys += page
        prefixes += pre
        if "<IsTruncated>true</IsTruncated>" not in body:
            return keys, prefixes
        m = re.search(r"<NextMarker>([^<]*)</NextMarker>", body)
        nxt = urllib.parse.unquote(m.group(1)) if m else max(page[-1:] + pre[-1:])
        if nxt <= marker:
            raise RuntimeError("listing does not advance")
        marker = nxt


def many_name(i):
    """The name of the second account's i-th drawing (from 1); they sort in order."""
    return f"도면 {i:05d}.KX5"


def seed_many(port, count):
    """The second account's folder with `count` drawings, made once and kept."""
    folder = f"bench{count}_{MANY_PW}/"
    names = [folder + many_name(i) for i in range(1, count + 1)]
    have = set(curl_list(port, folder)[0])
    missing = [n for n in names if n not in have]
    if not missing:
        return
    say(f"storing {len(missing)} drawings under {folder} (once; kept for the next run)")
    svg = demodata.old_plan_svg()
    client = vxs3.Client(port)
    failures = []
    lock = threading.Lock()

    def work():
        while True:
            with lock:
                if not missing or failures:
                    return
                key = missing.pop()
            status, body = client.put(BUCKET, key, svg, demodata.SVG_TYPE)
            if status != 200:
                with lock:
                    failures.append(f"PUT {key}: HTTP {status} {body[:200]!r}")

    threads = [threading.Thread(target=work) for _ in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        raise RuntimeError(failures[0])


# --------------------------------------------------------------------------- the program

class Program:
    """The program's copy, its windows over the accessibility bus, real clicks."""

    def __init__(self, exe, home, start_url, screen):
        self.root = tempfile.mkdtemp(prefix="vx-waitbench-")
        self.app_dir = os.path.join(self.root, "app")
        os.makedirs(self.app_dir)
        os.makedirs(os.path.join(self.root, "elsewhere"))
        self.exe = os.path.join(self.app_dir, "Vornex7")
        shutil.copy2(exe, self.exe)
        self.download = os.path.join(self.app_dir, "Download")
        os.makedirs(self.download, exist_ok=True)
        self.screen = screen
        env = a.program_environment()
        for name in ("QTWEBENGINE_DISABLE_SANDBOX", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                     "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            env.pop(name, None)
        env["HOME"] = home
        env["VORNEX7_START_URL"] = start_url
        self.proc = subprocess.Popen([self.exe], env=env, cwd=os.path.join(self.root, "elsewhere"),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.app = a.wait_for_app(self.proc.pid, 90)
        self.main = a.wait_for_window(self.app, CAPTION, 90)
        switch = a.find_one(self.main, "check box", timeout=30)
        a.wait_until(lambda: a.has_state(switch, pyatspi.STATE_SENSITIVE), 60,
                     what="the top bar enabled")
        self.switch = switch
        self.status = self.find(self.main, "status bar", "상태")

    def close(self):
        if self.proc.poll() is None:
            try:
                self.click(self.button(self.main, "종료"))
                self.proc.wait(30)
            except Exception:
                pass
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(30)
        shutil.rmtree(self.root, ignore_errors=True)

    # --- reading ---

    def status_text(self):
        return a.text_of(self.status) or ""

    @staticmethod
    def controls(root):
        """The showing nodes under `root`, without the cells of tables and the
        content of pages: a list of 10,000 rows would take minutes to walk."""
        stack = [root]
        while stack:
            n = stack.pop()
            try:
                role = n.getRoleName()
                if n is not root and not a.has_state(n, pyatspi.STATE_SHOWING):
                    continue
            except Exception:
                continue  # gone meanwhile
            yield n
            if role not in ("table", "document web"):
                stack.extend(reversed(a.children(n)))

    def find(self, root, role, name, timeout=10):
        """The one showing node of `role` and `name` under `root`."""
        def one():
            found = [n for n in self.controls(root) if n.getRoleName() == role and n.name == name]
            return found[0] if len(found) == 1 else None
        return a.wait_until(one, timeout, what=f"[{role}] {name!r}")

    def button(self, window, name, timeout=10):
        return self.find(window, "push button", name, timeout)

    def enabled(self, node):
        return a.has_state(node, pyatspi.STATE_SENSITIVE)

    def window(self, name, timeout=30):
        return a.wait_for_window(self.app, name, timeout)

    def shown(self, name):
        return any((w.name or "").startswith(name) and a.has_state(w, pyatspi.STATE_SHOWING)
                   for w in a.windows(self.app))

    @staticmethod
    def rows(grid):
        return grid.queryTable().nRows

    @staticmethod
    def row_of(grid, name):
        t = grid.queryTable()
        for r in range(t.nRows):
            cell = t.getAccessibleAt(r, 1)
            if cell is not None and cell.name == name:
                return r
        return -1

    def dialog_text(self):
        """The texts of the showing alert or dialog windows of the program."""
        out = []
        for w in a.windows(self.app):
            try:
                if w.getRoleName() in ("alert", "dialog") and a.has_state(w, pyatspi.STATE_SHOWING):
                    out += [n.name for n in a.walk(w) if n.getRoleName() == "label" and n.name]
                    out += [t for t in (a.text_of(n) for n in a.walk(w)
                                        if n.getRoleName() == "label") if t]
            except Exception:
                continue
        return " / ".join(dict.fromkeys(out))

    # --- acting ---

    def point_at(self, node):
        x, y, w, h = a.extents(node)
        if w <= 0 or h <= 0:
            raise RuntimeError(f"{a.describe(node)} has no place on the screen")
        xdotool("mousemove", "--sync", x + w // 2, y + h // 2)

    def click(self, node):
        """Clicks the middle of `node`; returns the time just before the click."""
        self.point_at(node)
        t0 = time.monotonic()
        xdotool("click", "1")
        return t0

    def click_row(self, grid, name):
        r = a.wait_until(lambda: self.row_of(grid, name) + 1, 20,
                         what=f"{name!r} in {grid.name!r}") - 1
        self.click(grid.queryTable().getAccessibleAt(r, 1))

    def type_into(self, node, text):
        self.click(node)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "20", text)

    def wait(self, done, what, timeout=TIMEOUT):
        """Polls `done()` until it holds; a dialog of the program that shows
        meanwhile ends the wait with its text. Returns the time it held."""
        end = time.monotonic() + timeout
        while True:
            if done():
                return time.monotonic()
            if self.screen.dialogs(self.proc.pid):
                time.sleep(0.3)
                raise RuntimeError(f"waiting for {what}: the program asks "
                                   f"{self.dialog_text()!r}")
            if self.proc.poll() is not None:
                raise RuntimeError(f"waiting for {what}: the program ended")
            if time.monotonic() > end:
                raise RuntimeError(f"waiting for {what}: nothing after {timeout:.0f} s "
                                   f"(status line {self.status_text()!r})")
            time.sleep(POLL)

    def answer_no(self):
        """Presses No in the showing question."""
        for w in a.windows(self.app):
            if w.getRoleName() in ("alert", "dialog") and a.has_state(w, pyatspi.STATE_SHOWING):
                buttons = a.find_all(w, "push button")
                no = [b for b in buttons  # in English or as Qt's Korean shows it
                      if re.match(r"(No|아니[오요])\b", b.name.replace("&", ""))]
                if len(no) != 1:
                    raise RuntimeError(f"no No button in the question: "
                                       f"{[b.name for b in buttons]}")
                self.click(no[0])
                a.wait_until(lambda: not self.screen.dialogs(self.proc.pid), 20,
                             what="the question closed")
                return
        raise RuntimeError("no question to answer")


# --------------------------------------------------------------------------- the flows

def file_complete(path, data):
    try:
        if os.path.getsize(path) != len(data):
            return False
        with open(path, "rb") as f:
            return f.read() == data
    except OSError:
        return False


class Bench:
    def __init__(self, prog, port, reps, keys):
        self.p = prog
        self.port = port
        self.reps = reps
        self.keys = keys
        self.results = {}  # figure -> {"told": [...], "file": [...], "curl": [...]}
        self.scratch = tempfile.mkdtemp(prefix="vx-waitbench-curl-")

    def record(self, figure, **values):
        row = self.results.setdefault(figure, {})
        for k, v in values.items():
            row.setdefault(k, []).append(v)

    def ms(self, t0, t1):
        return (t1 - t0) * 1000.0

    def timed_download(self, button, local, data, told_text, what):
        """Clicks `button` and waits for the status line's `told_text`; returns the
        click's time, when `local` first held `data` whole, and when the user was
        told. The file must hold `data` by then."""
        p = self.p
        t_file = None
        t0 = p.click(button)

        def done():
            nonlocal t_file
            if t_file is None and file_complete(local, data):
                t_file = time.monotonic()
            return p.status_text() == told_text
        t1 = p.wait(done, "the download's notice")
        if not file_complete(local, data):
            raise RuntimeError(f"the downloaded {what} differs from the stored one")
        return t0, t_file if t_file is not None else t1, t1

    def timed(self, fn, *args):
        t0 = time.monotonic()
        fn(*args)
        return self.ms(t0, time.monotonic())

    def run_pair(self, rep, program_side, curl_side):
        """One run of both sides, the program first in odd runs."""
        if rep % 2:
            program_side()
            time.sleep(PAUSE)
            curl_side()
        else:
            curl_side()
            program_side()
            time.sleep(PAUSE)

    # --- scan mode and the drawing-file window ---

    def scan_mode(self):
        p = self.p
        if p.switch.name != "전용 웹":
            p.click(p.switch)
            a.wait_until(lambda: p.switch.name == "전용 웹", 20, what="scan mode")
        p.wait(lambda: p.enabled(p.button(p.main, KX5_WINDOW)), "the drawing-file button")

    def open_kx5(self):
        p = self.p
        if not p.shown(KX5_WINDOW):
            p.click(p.button(p.main, KX5_WINDOW))
        win = p.window(KX5_WINDOW)
        return win, p.find(win, "table", "KX5 파일 목록")

    def kx5_sign_in(self, win, grid, user, pw, rows, last=None):
        """Signs in from the boxes; returns the click time and the time the grid
        has `rows` rows (the last one named `last`, when given)."""
        p = self.p
        p.type_into(p.find(win, "text", "ID"), user)
        p.type_into(p.find(win, "password text", "PW"), pw)
        login = p.button(win, "로그인")
        t0 = p.click(login)
        def filled():
            if p.rows(grid) != rows:
                return False
            return last is None or grid.queryTable().getAccessibleAt(rows - 1, 1).name == last
        t1 = p.wait(filled, f"{rows} rows in the drawing list")
        p.wait(lambda: p.status_text() == KX5_SIGNED_IN and p.enabled(login), "the sign-in's end")
        return t0, t1

    def kx5_download(self):
        p = self.p
        self.scan_mode()
        win, grid = self.open_kx5()
        self.kx5_sign_in(win, grid, DEMO_ID, DEMO_PW, 4)
        data = dict((k, d) for k, d, _ in demodata.demo_objects())[DEMO_FOLDER + DRAWING]
        local = os.path.join(p.download, DRAWING)
        told_text = f"다운로드: {local}, [내 컴퓨터에서 열기]로 읽으세요"
        login = p.button(win, "로그인")
        download = p.button(win, "다운로드")
        figure = f"kx5 download ({len(data):,} B)"
        for rep in range(1, self.reps + 1):
            say(f"{figure}, run {rep}/{self.reps}")

            def program_side():
                if os.path.exists(local):
                    os.remove(local)
                if p.status_text() != KX5_SIGNED_IN:  # the list and status line anew
                    p.click(login)
                    p.wait(lambda: p.status_text() == KX5_SIGNED_IN and p.enabled(login),
                           "the sign-in again")
                p.click_row(grid, DRAWING)
                p.wait(lambda: p.enabled(download), "the download button enabled")
                t0, t_file, t1 = self.timed_download(download, local, data, told_text,
                                                     "drawing")
                if rep == 1:
                    shot("wait_bench_kx5_download.png")
                self.record(figure, told=self.ms(t0, t1), file=self.ms(t0, t_file))

            def curl_side():
                out = os.path.join(self.scratch, "kx5")
                self.record(figure, curl=self.timed(curl_get, self.port, DEMO_FOLDER + DRAWING, out))
                with open(out, "rb") as f:
                    if f.read() != data:
                        raise RuntimeError("curl's drawing differs from the stored one")
                os.remove(out)

            self.run_pair(rep, program_side, curl_side)
        if os.path.exists(local):
            os.remove(local)

    # --- the capture ---

    def open_drawing(self):
        p = self.p
        self.scan_mode()
        win, grid = self.open_kx5()
        if p.rows(grid) != 4 or p.row_of(grid, DRAWING) < 0:
            self.kx5_sign_in(win, grid, DEMO_ID, DEMO_PW, 4)
        p.click_row(grid, DRAWING)
        opener = p.button(win, "열기")
        p.wait(lambda: p.enabled(opener), "the open button enabled")
        p.click(opener)
        a.wait_until(lambda: DRAWING in (p.main.name or ""), 60, what="the drawing in the viewer")
        a.wait_until(lambda: a.find_all(p.main, "document web"), 30, what="the viewer page")
        time.sleep(2)  # the image decoded and drawn

    def capture(self):
        p = self.p
        self.open_drawing()
        button = p.button(p.main, "PDF 화면캡처")
        figure = "capture (question)"
        for rep in range(1, self.reps + 1):
            say(f"{figure}, run {rep}/{self.reps}")
            for name in os.listdir(p.download):
                if name.lower().endswith(".pdf") or "화면" in name:
                    os.remove(os.path.join(p.download, name))
            p.wait(lambda: p.enabled(button), "the capture button enabled")
            t_file = None

            def pdf_written():
                for name in os.listdir(p.download):
                    try:
                        with open(os.path.join(p.download, name), "rb") as f:
                            f.seek(-32, os.SEEK_END)
                            if b"%%EOF" in f.read():
                                return True
                    except OSError:
                        continue
                return False

            def done():
                nonlocal t_file
                if t_file is None and pdf_written():
                    t_file = time.monotonic()
                return bool(p.screen.dialogs(p.proc.pid))

            t0 = p.click(button)
            # Not through p.wait: the dialog is the outcome here.
            end = time.monotonic() + TIMEOUT
            while not done():
                if time.monotonic() > end or p.proc.poll() is not None:
                    raise RuntimeError("no question after the capture")
                time.sleep(POLL)
            t1 = time.monotonic()
            if t_file is None:
                t_file = t1
            a.wait_until(lambda: QUESTION_END in p.dialog_text(), 10,
                         what="the capture's question")
            if rep == 1:
                shot("wait_bench_capture_question.png")
            p.answer_no()
            self.record(figure, told=self.ms(t0, t1), file=self.ms(t0, t_file))
            time.sleep(PAUSE)

    # --- the PDF window ---

    def open_pdf(self):
        p = self.p
        self.scan_mode()
        button = p.button(p.main, PDF_WINDOW)
        if not p.enabled(button):
            self.open_drawing()
        if not p.shown(PDF_WINDOW):
            p.click(button)
        win = p.window(PDF_WINDOW)
        return (win, p.find(win, "table", "클라우드 PDF 파일 목록"),
                p.find(win, "table", "로컬 Download 폴더 PDF 파일 목록"))

    def pdf_sign_in(self, win, force=False):
        """The list button, when the status line does not already say the lists
        are fresh (or always with `force`), until the sign-in has ended."""
        p = self.p
        login = p.button(win, "PDF 리스트")
        if force or p.status_text() != PDF_SIGNED_IN:
            before = p.status_text()
            p.click(login)
            saw_busy = False

            def ended():
                nonlocal saw_busy
                saw_busy = saw_busy or not p.enabled(login) or p.status_text() != before
                return saw_busy and p.enabled(login) and p.status_text() == PDF_SIGNED_IN
            p.wait(ended, "the PDF lists")

    @staticmethod
    def pdf_file(path):
        head = b"%PDF-1.4\n% bench file\n"
        tail = b"\n%%EOF\n"
        body = os.urandom(PDF_BYTES - len(head) - len(tail))
        with open(path, "wb") as f:
            f.write(head + body + tail)

    def pdf_upload(self):
        p = self.p
        win, cloud, local = self.open_pdf()
        key = DEMO_FOLDER + UP_NAME
        src = os.path.join(p.download, UP_NAME)
        self.pdf_file(src)
        with open(src, "rb") as f:
            data = f.read()
        curl_delete(self.port, key)
        curl_delete(self.port, DEMO_FOLDER + "curl-" + UP_NAME)
        self.pdf_sign_in(win, force=True)
        upload = p.button(win, "업로드")
        told_text = f"{UP_NAME} 업로드 완료"
        figure = f"pdf upload ({len(data) / 1e6:.1f} MB)"
        for rep in range(1, self.reps + 1):
            say(f"{figure}, run {rep}/{self.reps}")

            def program_side():
                curl_delete(self.port, key)
                self.pdf_sign_in(win)
                p.wait(lambda: p.row_of(cloud, UP_NAME) < 0, "the cloud list without the file")
                p.click_row(local, UP_NAME)
                p.wait(lambda: p.enabled(upload), "the upload button enabled")
                t0 = p.click(upload)
                t1 = p.wait(lambda: p.status_text() == told_text, "the upload's notice")
                self.record(figure, told=self.ms(t0, t1))

            def curl_side():
                self.record(figure, curl=self.timed(curl_put, self.port, src,
                                                    DEMO_FOLDER + "curl-" + UP_NAME))

            self.run_pair(rep, program_side, curl_side)
        out = os.path.join(self.scratch, "up")
        curl_get(self.port, key, out)
        with open(out, "rb") as f:
            if f.read() != data:
                raise RuntimeError("the uploaded PDF in the store differs from the local file")
        os.remove(out)
        for k in (key, DEMO_FOLDER + "curl-" + UP_NAME):
            curl_delete(self.port, k)
        os.remove(src)

    def pdf_download(self):
        p = self.p
        win, cloud, local_grid = self.open_pdf()
        key = DEMO_FOLDER + DOWN_NAME
        src = os.path.join(self.scratch, "down-src.pdf")
        self.pdf_file(src)
        with open(src, "rb") as f:
            data = f.read()
        curl_put(self.port, src, key)
        local = os.path.join(p.download, DOWN_NAME)
        if os.path.exists(local):
            os.remove(local)
        self.pdf_sign_in(win, force=True)
        download = p.button(win, "다운로드")
        told_text = f"{local} 다운로드"
        figure = f"pdf download ({len(data) / 1e6:.1f} MB)"
        for rep in range(1, self.reps + 1):
            say(f"{figure}, run {rep}/{self.reps}")

            def program_side():
                if os.path.exists(local):
                    os.remove(local)
                self.pdf_sign_in(win)
                p.click_row(cloud, DOWN_NAME)
                p.wait(lambda: p.enabled(download), "the download button enabled")
                t0, t_file, t1 = self.timed_download(download, local, data, told_text, "PDF")
                self.record(figure, told=self.ms(t0, t1), file=self.ms(t0, t_file))

            def curl_side():
                out = os.path.join(self.scratch, "down")
                self.record(figure, curl=self.timed(curl_get, self.port, key, out))
                os.remove(out)

            self.run_pair(rep, program_side, curl_side)
        curl_delete(self.port, key)
        if os.path.exists(local):
            os.remove(local)

    # --- the sign-in with many drawings ---

    def sign_in_many(self):
        p = self.p
        seed_many(self.port, self.keys)
        self.scan_mode()
        figure = f"sign-in ({self.keys:,} drawings)"
        user = f"bench{self.keys}"
        folder = f"{user}_{MANY_PW}/"
        for rep in range(1, self.reps + 1):
            say(f"{figure}, run {rep}/{self.reps}")

            def program_side():
                # The window shown anew: its grid blank until the sign-in.
                if p.shown(KX5_WINDOW):
                    win = p.window(KX5_WINDOW)
                    p.click(p.button(win, "종료"))
                    a.wait_until(lambda: not p.shown(KX5_WINDOW), 20, what="the window closed")
                win, grid = self.open_kx5()
                p.wait(lambda: p.rows(grid) <= 1, "the blank list")
                t0, t1 = self.kx5_sign_in(win, grid, user, MANY_PW, self.keys,
                                          many_name(self.keys))
                self.record(figure, told=self.ms(t0, t1))
                if rep == 1:
                    shot("wait_bench_sign_in.png")

            def curl_side():
                def both():
                    curl_list(self.port, "")
                    keys, _ = curl_list(self.port, folder)
                    if len(keys) != self.keys:
                        raise RuntimeError(f"curl listed {len(keys)} keys under {folder}")
                self.record(figure, curl=self.timed(both))

            self.run_pair(rep, program_side, curl_side)

    # --- the table ---

    def report(self, endpoint):
        def fmt(values):
            if not values:
                return "-"
            return (f"{statistics.median(values):7.0f} [{min(values):.0f}-{max(values):.0f}]")

        print()
        print(f"The user's waits on the local cloud at {endpoint}, {self.reps} run(s) each;"
              f" ms, median [min-max].")
        head = f"{'figure':28} {'told':>22} {'file':>22} {'curl':>22} {'ratio':>7} {'paired':>7}"
        print(head)
        for figure, row in self.results.items():
            told, file_, curl = row.get("told", []), row.get("file", []), row.get("curl", [])
            ratio = paired = "-"
            if told and curl:
                ratio = f"{statistics.median(told) / statistics.median(curl):7.1f}"
                paired = f"{statistics.median(t / c for t, c in zip(told, curl)):7.1f}"
            print(f"{figure:28} {fmt(told):>22} {fmt(file_):>22} {fmt(curl):>22} "
                  f"{ratio:>7} {paired:>7}")
        print("(told: click to the outcome the user is shown; file: click to the local file"
              " complete;\n curl: the same bytes with curl --aws-sigv4; ratio: told / curl of the"
              " medians;\n paired: median of the per-run ratios; see the script's header)")


# --------------------------------------------------------------------------- main

def start_manager(workdir):
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(workdir, "openbox-config")
    return subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--program", required=True)
    ap.add_argument("--home", required=True, help="HOME whose certificate store trusts the cloud")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--keys", type=int, default=10000)
    ap.add_argument("--only", default="kx5,capture,upload,download,signin")
    args = ap.parse_args(argv)
    endpoint = os.environ.get("VORNEX7_S3_ENDPOINT", "")
    scan = os.environ.get("VORNEX7_SCAN_HOST", "")
    if not endpoint or not scan:
        sys.exit("wait_bench: needs the local cloud's VORNEX7_S3_ENDPOINT and VORNEX7_SCAN_HOST")
    port = int(endpoint.rsplit(":", 1)[1])
    wanted = [w.strip() for w in args.only.split(",") if w.strip()]
    unknown = set(wanted) - {"kx5", "capture", "upload", "download", "signin"}
    if unknown:
        sys.exit(f"wait_bench: unknown figure(s) {sorted(unknown)}")

    work = tempfile.mkdtemp(prefix="vx-waitbench-wm-")
    screen = XScreen()
    manager = start_manager(work)
    prog = None
    try:
        a.wait_until(screen.manager_running, 20, what="openbox")
        prog = Program(args.program, args.home, f"https://{scan}/", screen)
        bench = Bench(prog, port, args.reps, args.keys)
        steps = {"kx5": bench.kx5_download, "capture": bench.capture,
                 "upload": bench.pdf_upload, "download": bench.pdf_download,
                 "signin": bench.sign_in_many}
        for name in ("kx5", "capture", "upload", "download", "signin"):
            if name in wanted:
                steps[name]()
        bench.report(endpoint)
        shutil.rmtree(bench.scratch, ignore_errors=True)
        return 0
    except Exception:
        shot("wait_bench_fail.png")
        raise
    finally:
        if prog:
            prog.close()
        manager.terminate()
        manager.wait(10)
        screen.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
