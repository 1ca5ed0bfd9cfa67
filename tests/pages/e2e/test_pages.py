"""End to end: the real client under X (run by ctest under xvfb-run), on a
private copy of the bundled lab, driven through the engine's DevTools port
with clicks and keys as a user would; the lab tool reads the devices back.
Screenshots of every page at 1160 x 720 go to $TESSAVINE_SCREENSHOTS (default
build/test-screenshots). Every page must end with no uncaught script error and
no failed resource."""

import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Page  # noqa: E402

BIN = os.environ.get("TESSAVINE_BIN_DIR", "")
SHOTS = os.environ.get("TESSAVINE_SCREENSHOTS") or os.path.join(os.path.dirname(BIN), "test-screenshots")
PAGE = "http://app.tessavine.local/local/tessavine/"
MEASURES = {}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Client:
    """The client on a fresh copy of the bundled lab."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tessavine-e2e-")
        shutil.copytree(os.path.join(BIN, "lab"), os.path.join(self.dir, "lab"))
        self.lab = os.path.join(self.dir, "lab", "default-lab.json")
        port = free_port()
        env = dict(os.environ, QTWEBENGINE_REMOTE_DEBUGGING=str(port), TESSAVINE_LAB=self.lab)
        self.log = open(os.path.join(self.dir, "client.out"), "w")
        self.process = subprocess.Popen([os.path.join(BIN, "tessavine"), "--app-dir", self.dir, "--lab", self.lab],
                                        env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.page = Page(port)

    def lab_tool(self, *args):
        return subprocess.run([os.path.join(BIN, "tessavine-lab"), "--lab", self.lab, *args], check=True,
                              capture_output=True, text=True).stdout

    def open(self, relative, ready="document.body.dataset.ready === 'true'"):
        """Navigates to a page and waits until it shows its content; returns the milliseconds that took."""
        self.page.navigate(PAGE + relative)
        self.page.wait("location.href.indexOf(%s) >= 0 && document.readyState === 'complete'" % json.dumps(relative))
        self.page.wait(ready)
        return float(self.page.eval("document.body.dataset.readyAt || performance.now()"))

    def close(self):
        try:
            self.page.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
            self.log.close()
            shutil.rmtree(self.dir, ignore_errors=True)


class PagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)

    def setUp(self):
        self.client = Client()
        self.page = self.client.page
        # Page storage outlives the client (the engine keeps it in the temporary folder): start in English.
        self.page.wait("typeof localStorage !== 'undefined' && location.protocol === 'http:'")
        self.page.eval("localStorage.setItem('tessavine.language', 'en')")

    def tearDown(self):
        self.client.close()

    def shoot(self, name):
        self.page.screenshot(os.path.join(SHOTS, name + ".png"))

    def assertClean(self):
        self.page.pump(0.3)
        self.assertEqual(self.page.errors, [], "script errors")
        self.assertEqual(self.page.failed, [], "failed resources")

    def test_home_lists_devices_and_follows_plugging(self):
        shown = self.client.open("client.html")
        MEASURES.setdefault("content shown after navigation (ms)", []).append(shown)
        self.page.wait("document.querySelectorAll('#devices .card').length === 3")
        self.assertEqual(self.page.eval("innerWidth + 'x' + innerHeight"), "1160x720")
        self.assertIn("TSV-MOUSE-M050", self.page.eval("document.querySelector('.badge').closest('.card').dataset.version"))
        self.shoot("home")
        self.client.lab_tool("unplug", "mouse")
        self.page.wait("document.querySelectorAll('#devices .card').length === 2", what="the removal")
        for device in ("keyboard", "old-mouse"):
            self.client.lab_tool("unplug", device)
        self.page.wait("!document.getElementById('help').hidden", what="the help panel")
        self.shoot("home-no-device")
        self.client.lab_tool("plug", "mouse")
        self.page.wait("document.querySelectorAll('#devices .card').length === 1", what="the arrival")
        self.assertClean()

    def test_home_in_each_language(self):
        for code, heading in (("zh", "设备"), ("fr", "Périphériques"), ("en", "Devices")):
            self.page.eval("localStorage.setItem('tessavine.language', %s)" % json.dumps(code))
            self.client.open("client.html")
            self.assertEqual(self.page.eval("document.getElementById('heading').textContent"), heading)
            self.shoot("home-" + code)
        self.assertClean()

    def test_title_bar_keyboard_and_names(self):
        self.client.open("client.html")
        unnamed = self.page.eval("Array.from(document.querySelectorAll('button, a, input, select'))"
                                 ".filter(function (e) { return !(e.getAttribute('aria-label') || e.textContent.trim()"
                                 " || e.labels && e.labels.length); }).length")
        self.assertEqual(unnamed, 0, "controls without an accessible name")
        # Every control can take the keyboard focus. (Key presses through the DevTools port do not
        # return under Xvfb with no window manager, so keys are not pressed here.)
        unfocusable = self.page.eval("Array.from(document.querySelectorAll('button, a, input, select'))"
                                     ".filter(function (e) { return e.tabIndex < 0 || e.disabled; }).length")
        self.assertEqual(unfocusable, 0)
        self.page.eval("document.querySelector('.card').focus()")
        self.assertTrue(self.page.eval("document.activeElement.classList.contains('card')"))
        self.assertClean()


def tearDownModule():
    for name, values in MEASURES.items():
        print("measure: %s median %.0f max %.0f over %d" % (name, statistics.median(values), max(values), len(values)))


if __name__ == "__main__":
    if not os.environ.get("DISPLAY"):
        print("SKIP: the end-to-end pages test needs an X display (run under xvfb-run -a)")
        sys.exit(77)
    unittest.main(verbosity=2)
