#!/usr/bin/python3
"""The main window as a screen reader's user meets it: the real program (a copy
in a folder of its own), its pages on a loopback server, the scan pages on the
local cloud's HTTPS server, everything read and driven over the desktop
accessibility bus.

Environment: VX_PROGRAM (the built program), VX_SOURCE_DIR, and the local
cloud's VORNEX7_SCAN_HOST and VX_LOCALCLOUD_CA. Run under with-atspi.sh.
"""

import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vxatspi as a  # noqa: E402
import pyatspi  # noqa: E402

CAPTION = "KX5Browser (스캔 전용 웹브라우저)"
START_TEXT = ("첫 화면", "루프백 서버의 문단입니다.")
SCAN_TITLE = "KX5 스캔 도면 홈"

# Every control of the main window a user can act on or read, and the mode it
# shows in. The switch is named by the caption it shows, so it is checked apart.
ORDINARY, SCAN, BOTH = "ordinary", "scan", "both"
CONTROLS = [
    ("push button", "뒤로", ORDINARY),
    ("push button", "앞으로", ORDINARY),
    ("push button", "새로고침", ORDINARY),
    ("text", "주소", ORDINARY),
    ("push button", "검색", ORDINARY),
    ("push button", "글꼴 확대", ORDINARY),
    ("push button", "글꼴 축소", ORDINARY),
    ("push button", "홈페이지", SCAN),
    ("push button", "코멘트", SCAN),
    ("push button", "PDF 화면캡처", SCAN),
    ("push button", "KX5 클라우드", SCAN),
    ("push button", "PDF 클라우드", SCAN),
    ("push button", "메모 클라우드", SCAN),
    ("push button", "설정", BOTH),
    ("push button", "종료", BOTH),
    ("filler", "웹 페이지", BOTH),
    ("label", "다운로드 폴더", BOTH),
    ("label", "보조 상태", BOTH),
    ("status bar", "상태", BOTH),
]


class PageServer(http.server.ThreadingHTTPServer):
    """Fixed pages by path on loopback; records the paths asked for."""

    def __init__(self, pages):
        self.pages = pages
        self.paths = []
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with server.lock:
                    server.paths.append(self.path)
                body = server.pages.get(self.path)
                self.send_response(200 if body else 404)
                data = (body or "<html><body>없음</body></html>").encode("utf-8")
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def url(self, path):
        return f"http://127.0.0.1:{self.server_port}{path}"

    def count(self, path):
        with self.lock:
            return self.paths.count(path)


def page(title, body):
    return f"<html><head><title>{title}</title></head><body>{body}</body></html>"


def xdotool(*args):
    subprocess.run(["xdotool", *[str(x) for x in args]], check=True)


class MainWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vx-a11y-main-")
        cls.server = PageServer({
            "/start": page("Start", f"<h1>{START_TEXT[0]}</h1><p>{START_TEXT[1]}</p>"),
        })
        home = os.path.join(cls.root, "home")
        cls.documents = os.path.join(home, "Documents")
        os.makedirs(cls.documents)
        env = a.program_environment()
        # The program must make web content readable by itself.
        env.pop("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", None)
        env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
        env.pop("XDG_CONFIG_HOME", None)
        env["HOME"] = home
        env["VORNEX7_START_URL"] = cls.server.url("/start")
        env["VORNEX7_HOST_LIST"] = "one.example,two.example,three.example"
        if not env.get("VORNEX7_SCAN_HOST") or not env.get("VX_LOCALCLOUD_CA"):
            raise unittest.SkipTest("needs the local cloud (CTest fixture localcloud)")
        ca_dir = os.path.dirname(env["VX_LOCALCLOUD_CA"])
        subprocess.run(["bash", os.path.join(os.environ["VX_SOURCE_DIR"], "deploy/trust-ca.sh")],
                       env={**env, "VX_CA_DIR": ca_dir, "VX_CLOUD_DIR": os.path.dirname(ca_dir)},
                       check=True, stdin=subprocess.DEVNULL)
        app_dir = os.path.join(cls.root, "app")
        os.makedirs(app_dir)
        exe = os.path.join(app_dir, "Vornex7")
        shutil.copy2(os.environ["VX_PROGRAM"], exe)
        cls.proc = subprocess.Popen([exe], env=env, cwd=cls.root, stdin=subprocess.DEVNULL)
        try:
            cls.app = a.wait_for_app(cls.proc.pid, 60)
            cls.win = a.wait_for_window(cls.app, f"{CAPTION} - Start", 60)
            cls.switch = a.find_one(cls.win, "check box", timeout=20)
            a.wait_until(lambda: a.has_state(cls.switch, pyatspi.STATE_SENSITIVE), 30,
                         what="the top bar enabled")
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.proc.poll() is None:
            cls.proc.kill()
            cls.proc.wait(30)
        cls.server.shutdown()
        shutil.rmtree(cls.root, ignore_errors=True)

    # --- What the window shows ---

    def document(self, title):
        """The showing web document named `title` (the page's title)."""
        return a.wait_until(
            lambda: next(iter(a.find_all(self.win, "document web", title)), None), 30,
            what=f"the page {title!r}")

    def page_text(self, doc):
        return [n.name for n in a.walk(doc, into_documents=True)
                if n.getRoleName() in ("label", "static") and n.name]

    def expect_mode(self, scan):
        """The switch, the tool bars and the page of the mode, as read from the tree."""
        caption = "전용 웹" if scan else "일반 웹"
        a.wait_until(lambda: self.switch.name == caption, 10, what=f"the switch named {caption}")
        self.assertEqual(a.has_state(self.switch, pyatspi.STATE_CHECKED), scan)
        rows = [(role, name, ["showing"] if mode in (BOTH, SCAN if scan else ORDINARY) else ["hidden"])
                for role, name, mode in CONTROLS]
        rows.append(("check box", caption, ["showing", "enabled", "focusable"]))
        a.wait_until(lambda: not a.check_table(self.win, rows), 10, what="the tool bar of the mode")
        self.assertEqual(a.unnamed_controls(self.win), [])
        if scan:
            doc = self.document(SCAN_TITLE)
            self.assertTrue(self.win.name.startswith(f"{CAPTION} - {SCAN_TITLE}"), self.win.name)
            # The scan home page got the documents folder after "?".
            a.wait_until(lambda: any(self.documents in t for t in self.page_text(doc)), 20,
                         what="the documents folder on the scan page")
        else:
            doc = self.document("Start")
            self.assertTrue(self.win.name.startswith(f"{CAPTION} - Start"), self.win.name)

    # --- Tests ---

    def test_1_controls_have_names_in_both_modes(self):
        self.expect_mode(scan=False)
        a.do_action(self.switch, "Toggle")
        self.expect_mode(scan=True)
        a.do_action(self.switch, "Toggle")
        self.expect_mode(scan=False)

    def test_2_mode_switch_three_ways(self):
        def click():
            x, y, w, h = a.extents(self.switch)
            xdotool("mousemove", "--sync", x + 10, y + h // 2)
            xdotool("click", 1)

        def space_with_focus():
            x, y, w, h = a.extents(self.switch)
            xdotool("mousemove", "--sync", x + w // 2, y + h // 2)  # the window under the pointer
            a.grab_focus(self.switch)
            a.wait_until(lambda: a.has_state(self.switch, pyatspi.STATE_FOCUSED), 10,
                         what="the keyboard on the switch")
            xdotool("key", "space")

        def toggle_action():
            a.do_action(self.switch, "Toggle")

        for way in (click, space_with_focus, toggle_action):
            with self.subTest(way=way.__name__):
                starts = self.server.count("/start")
                way()
                self.expect_mode(scan=True)
                way()
                self.expect_mode(scan=False)
                # Back in ordinary mode the address box's page loaded anew.
                a.wait_until(lambda: self.server.count("/start") > starts, 20,
                             what="the start page asked for again")

    def test_3_page_text_is_readable(self):
        doc = self.document("Start")
        text = self.page_text(doc)
        for part in START_TEXT:
            self.assertIn(part, text)
        heading = [n for n in a.walk(doc, into_documents=True) if n.getRoleName() == "heading"]
        self.assertEqual([h.name for h in heading], [START_TEXT[0]])

    def test_4_exit_button_closes_the_program(self):
        a.do_action(a.find_one(self.win, "push button", "종료"), "Press")
        self.assertEqual(self.proc.wait(60), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
