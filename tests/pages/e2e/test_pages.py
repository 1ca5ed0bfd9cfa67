"""End to end: the real client under X (run by ctest under xvfb-run), on a
private copy of the bundled lab, driven through the engine's DevTools port
with clicks and keys as a user would; the lab tool reads the devices back.
Screenshots of every page at 1160 x 720 go to $TESSAVINE_SCREENSHOTS (default
build/test-screenshots). Every page must end with no uncaught script error and
no failed resource."""

import json
import os
import re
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


def write_tone(path, hertz, seconds, rate=44100):
    """A mono 16-bit WAV sine at half scale."""
    import math
    import struct
    import wave
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(16000 * math.sin(2 * math.pi * hertz * i / rate)))
                                 for i in range(rate * seconds)))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def frame_bytes(text):
    """The last lighting frame of `tessavine-lab frame ID` as bytes."""
    data = bytearray()
    for line in text.splitlines()[1:]:
        data.extend(int(b, 16) for b in line.split()[1:])
    return bytes(data)


def properties(text):
    """The properties of `tessavine-lab show ID`: number -> "01,00,..."."""
    out = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "property":
            out[int(parts[1])] = parts[2]
    return out


class Client:
    """The client on a fresh copy of the bundled lab."""

    def __init__(self, extra_args=()):
        self.dir = tempfile.mkdtemp(prefix="tessavine-e2e-")
        shutil.copytree(os.path.join(BIN, "lab"), os.path.join(self.dir, "lab"))
        self.lab = os.path.join(self.dir, "lab", "default-lab.json")
        port = free_port()
        self.port = port
        # A private instance channel: another client running on this machine (another test) is not this one.
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        # A private temporary folder: the engine keeps page storage there (LevelDB), and another client holding
        # the shared one makes every first storage access here wait about 4 s for its lock.
        self.temp = os.path.join(self.dir, "tmp")
        os.mkdir(self.temp)
        # No sound server: music plays into the client's null output, silently.
        env = dict(os.environ, QTWEBENGINE_REMOTE_DEBUGGING=str(port), TESSAVINE_LAB=self.lab,
                   PULSE_SERVER="unix:" + os.path.join(self.dir, "no-sound-server"),
                   XDG_CONFIG_HOME=os.path.join(self.dir, "config"), XDG_RUNTIME_DIR=self.runtime,
                   TMPDIR=self.temp)
        self.log = open(os.path.join(self.dir, "client.out"), "w")
        self.process = subprocess.Popen([os.path.join(BIN, "tessavine"), "--app-dir", self.dir, "--lab", self.lab,
                                         *extra_args],
                                        env=env, stdout=self.log, stderr=subprocess.STDOUT)
        try:
            self.page = Page(port, alive=lambda: self.process.poll() is None)
        except Exception:
            self.log.flush()
            with open(os.path.join(self.dir, "client.out")) as log:
                print("client output:\n" + log.read()[-3000:])
            raise

    def lab_tool(self, *args):
        return subprocess.run([os.path.join(BIN, "tessavine-lab"), "--lab", self.lab, *args], check=True,
                              capture_output=True, text=True).stdout

    def open(self, relative, ready="document.body.dataset.ready === 'true'"):
        """Navigates to a page and waits until it shows its content; returns the milliseconds that took."""
        self.page.navigate(PAGE + relative)
        self.page.wait("location.href.indexOf(%s) >= 0 && document.readyState === 'complete'"
                       % json.dumps(relative.split("../")[-1]))
        self.page.wait(ready)
        shown = float(self.page.eval("document.body.dataset.readyAt || performance.now()"))
        MEASURES.setdefault("%s shown after navigation (ms)" % relative.split("?")[0].split("#")[0], []).append(shown)
        return shown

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

    # Arguments of the client for one test (the input lab for game mode).
    CLIENT_ARGS = {}

    def setUp(self):
        self.client = Client(self.CLIENT_ARGS.get(self._testMethodName, ()))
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
        self.client.open("client.html")
        self.page.wait("document.querySelectorAll('#devices .card').length === 3")
        self.assertEqual(self.page.eval("innerWidth + 'x' + innerHeight"), "1160x720")
        self.assertIn("TSV-MOUSE-M050", self.page.eval("document.querySelector('.badge').closest('.card').dataset.version"))
        self.shoot("home")
        self.client.lab_tool("unplug", "mouse")
        self.page.wait("document.querySelectorAll('#devices .card').length === 2", what="the removal")
        for device in ("keyboard", "old-mouse"):
            self.client.lab_tool("unplug", device)
        self.page.wait("!document.getElementById('help').hidden", what="the help panel")
        # The help gives the device rule itself: a portable copy has no file of it to install.
        self.assertIn('ATTRS{idVendor}=="258a", TAG+="uaccess"', self.page.eval("document.getElementById('help-rule').textContent"))
        self.shoot("home-no-device")
        self.client.lab_tool("plug", "mouse")
        self.page.wait("document.querySelectorAll('#devices .card').length === 1", what="the arrival")
        self.assertClean()

    def test_device_page_follows_plugging(self):
        self.client.open("device.html?v=TSV-MOUSE-M100")
        tabs = "document.querySelectorAll('[role=tab]').length + '/' + document.querySelectorAll('[role=tabpanel]').length"
        # Another device going away leaves this page as it is.
        self.client.lab_tool("unplug", "keyboard")
        self.page.wait("Number(document.body.dataset.devicesChanges) >= 1", what="the keyboard's removal")
        self.assertEqual(self.page.eval(tabs), "5/5")
        # This one going away and coming back is said in the summary; the tabs stay.
        self.page.click("#tab-performance")
        usable = ("Array.from(document.querySelectorAll('#panels button, #panels input, #panels select, #panels [tabindex=\"0\"]'))"
                  ".filter(function (e) { return !e.disabled && e.getAttribute('tabindex') !== '-1'; }).length")
        self.client.lab_tool("unplug", "mouse")
        self.page.wait("document.getElementById('summary').textContent === 'This device is no longer connected.'",
                       what="the mouse's removal")
        # While it is away its tabs are read-only, and the page says why; a tab opened meanwhile too.
        self.page.wait("!document.getElementById('offline-note').hidden", what="the read-only note")
        self.assertIn("cannot be changed until it is plugged in", self.page.eval("document.getElementById('offline-note').textContent"))
        self.page.eval("document.getElementById('tab-buttons').click()")
        self.page.wait("document.querySelector('#panel-buttons #assign')")
        self.assertEqual(self.page.eval(usable), 0)
        self.shoot("mouse-unplugged")
        self.client.lab_tool("plug", "mouse")
        self.page.wait("document.getElementById('summary').textContent.indexOf('Serial M100-000001') >= 0",
                       what="the mouse's return")
        self.page.wait("document.getElementById('offline-note').hidden", what="the tabs back")
        self.assertFalse(self.page.eval("document.getElementById('assign').disabled"))
        self.assertGreater(self.page.eval(usable), 5)
        self.assertEqual(self.page.eval(tabs), "5/5")
        self.assertClean()

    def test_settings(self):
        self.client.open("settings.html")
        self.assertEqual(self.page.eval("document.getElementById('about-version').textContent"), "tessavine 0.1.0")
        # Start with the desktop writes and removes the autostart entry.
        entry = os.path.join(self.client.dir, "config", "autostart", "tessavine.desktop")
        self.page.wait("!document.getElementById('settings-autostart').disabled")
        self.assertFalse(self.page.eval("document.getElementById('settings-autostart').checked"))
        self.page.click("#settings-autostart")
        self.page.wait("document.getElementById('settings-autostart-result').textContent.indexOf('starts with') >= 0")
        self.assertTrue(os.path.exists(entry))
        self.page.click("#settings-autostart")
        self.page.wait("document.getElementById('settings-autostart-result').textContent.indexOf('does not start') >= 0")
        self.assertFalse(os.path.exists(entry))
        # A pointer setting shows its answer, or its failure in words, never "Sending…" for ever.
        self.choose("#pointer-scrollLines", "5")
        self.page.wait("document.getElementById('pointer-scrollLines-result').textContent.indexOf('…') < 0", timeout=20)
        print("measure: pointer setting answer: %s" % self.page.eval("document.getElementById('pointer-scrollLines-result').textContent"))
        # An update package that is not there: the client reports the failure and keeps running.
        self.fill("#update-path", "update/missing.pkg")
        self.page.click("#update-install")
        self.page.click("#dialog-yes")
        self.page.wait("document.getElementById('update-status').className.indexOf('failed') >= 0", what="the update failure")
        self.assertIn("could not be installed", self.page.eval("document.getElementById('update-status').textContent"))
        self.page.wait("document.getElementById('settings-tray').textContent", what="the tray state")
        self.page.eval("document.querySelector('#about-panel details').open = true")
        self.page.eval("document.getElementById('messages').textContent = ''")
        self.shoot("settings")
        self.assertClean()

    def test_language_from_the_settings_page(self):
        self.client.open("settings.html")
        self.page.eval("(function () { var s = document.getElementById('language'); s.value = 'fr';"
                       " s.dispatchEvent(new Event('change')); })()")
        self.page.wait("document.documentElement.lang === 'fr' && document.body.dataset.ready === 'true'")
        self.client.open("client.html")
        self.assertEqual(self.page.eval("document.getElementById('heading').textContent"), "Périphériques")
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

    def assertEnglishOnly(self):
        """No Chinese text shows in the English page (the client's own names are translated)."""
        shown = self.page.eval("document.getElementById('main').innerText")
        self.assertFalse(re.search("[\u3400-\u9fff]", shown), shown)

    # What the client's replies and command names look like; none of it may reach the page's text or labels.
    RAW_REPLY = re.compile(r"success|failed!|\bfailed: |sucess|Success!|writeDevices|FuncName|stretches written|“[A-Za-z]*[a-z][A-Z][A-Za-z]*”"
                           r"|\b(RestDevice|RestButtonData|CustomButton|WriteDeviceMultimedia|ActivateProfile|SaveProfile"
                           r"|SetProfileRules|RefreshVirtualDrive|GetDeviceSettings|BackupDevice|RestoreDevice|ListProfiles)\b")

    def assertNoRawReplies(self):
        """Neither the page's text nor its labels carry a reply of the client or a command name."""
        shown = self.page.eval("document.body.innerText + ' ' + Array.from(document.querySelectorAll('[aria-label], [title],"
                               " [placeholder]')).map(function (e) { return [e.getAttribute('aria-label'),"
                               " e.getAttribute('title'), e.getAttribute('placeholder')].join(' '); }).join(' ')")
        self.assertIsNone(self.RAW_REPLY.search(shown), shown)

    def assertHeaderInPlace(self):
        """The page heading and tabs stay below the section links, and an empty message line takes no room."""
        self.assertTrue(self.page.eval("document.getElementById('heading').getBoundingClientRect().top >="
                                       " document.querySelector('nav.sections').getBoundingClientRect().bottom"))
        self.page.eval("document.getElementById('messages').textContent = ''")
        self.assertEqual(self.page.eval("document.getElementById('messages').getBoundingClientRect().height"), 0)

    def unnamed(self):
        """The controls of the page a screen reader could not name (hidden ones are not presented at all)."""
        return self.page.eval("Array.from(document.querySelectorAll('button, a, input, select, textarea'))"
                              ".filter(function (e) { return !e.closest('[hidden]'); })"
                              ".filter(function (e) { return !(e.getAttribute('aria-label') || e.textContent.trim()"
                              " || e.labels && e.labels.length || e.getAttribute('title')); })"
                              ".map(function (e) { return e.outerHTML.slice(0, 80); })")

    # What is wrong with the page's layout once its content is scrolled to the end: only the content panel may
    # scroll, the heading stays whole between the section links and the panel, the panel ends above the messages.
    LAYOUT_PROBLEMS = """(function () {
        var problems = [], body = document.querySelector('main > .scroll-body');
        var page = document.scrollingElement, main = document.getElementById('main');
        if (!body) return ['no scrolling content panel'];
        if (page.scrollHeight > page.clientHeight + 1 || page.scrollWidth > page.clientWidth + 1) problems.push('the page scrolls');
        if (main.scrollHeight > main.clientHeight + 1) problems.push('the page body overflows');
        body.scrollTop = body.scrollHeight;
        var nav = (document.querySelector('nav.sections') || document.querySelector('.titlebar')).getBoundingClientRect();
        var heading = document.getElementById('heading').getBoundingClientRect();
        var panel = body.getBoundingClientRect(), footer = document.getElementById('messages').getBoundingClientRect();
        if (heading.top < nav.bottom || heading.bottom > panel.top) problems.push('the heading is covered');
        if (panel.bottom > footer.top + 1 || panel.bottom > innerHeight + 1) problems.push('the panel runs under the bottom');
        if (body.scrollWidth > body.clientWidth + 1) problems.push('the content is wider than the window');
        return problems;
    })()"""

    def test_only_the_content_scrolls_below_a_fixed_heading(self):
        pages = ["client.html", "gamemode.html", "settings.html", "profiles.html?v=TSV-MOUSE-M100",
                 "../black/client.html", "device.html?v=TSV-KEYBD-K200"]
        for width, height in ((1160, 720), (900, 480)):
            self.page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=0,
                           mobile=False)
            for page in pages:
                self.client.open(page)
                for tab in ("buttons", "performance", "lighting", "macros", "firmware") if "device" in page else (None,):
                    if tab:
                        self.page.click("#tab-" + tab)
                        self.page.wait("!document.getElementById('panel-%s').hidden" % tab)
                    self.page.eval("document.getElementById('messages').textContent = 'A message'")
                    self.assertEqual(self.page.eval(self.LAYOUT_PROBLEMS), [],
                                     "%s %s at %dx%d" % (page, tab or "", width, height))
                if page == "settings.html":
                    self.shoot("settings-scrolled-%dx%d" % (width, height))
        self.page.call("Emulation.clearDeviceMetricsOverride")
        self.assertClean()

    def untranslated_options(self):
        """The choices of the page's lists that are English words, for a Chinese page (the names of the languages
        and the keys, as printed on the keys, aside)."""
        return self.page.eval("Array.from(document.querySelectorAll('#main select:not(#macro-button) option'))"
                              ".map(function (o) { return o.textContent; })"
                              ".filter(function (text) { return /^[A-Za-z ()]*[a-z]{3}[A-Za-z ()]*$/.test(text)"
                              " && ['English', 'Français'].indexOf(text) < 0; })")

    def test_every_page_and_tab_named_in_zh_and_fr(self):
        # A tour of every page and tab in both languages: every control named, no reply of the client on screen.
        for code in ("zh", "fr"):
            self.page.eval("localStorage.setItem('tessavine.language', %s)" % json.dumps(code))
            for page in ("client.html", "gamemode.html", "settings.html", "profiles.html?v=TSV-KEYBD-K200",
                         "device.html?v=TSV-KEYBD-K200", "device.html?v=TSV-MOUSE-M100"):
                self.client.open(page)
                self.assertNoRawReplies()
                if page.startswith("device"):
                    kind = "keyboard" if "KEYBD" in page else "mouse"
                    for tab in ("buttons", "performance", "lighting", "macros", "firmware"):
                        self.page.click("#tab-" + tab)
                        self.page.wait("!document.getElementById('panel-%s').hidden" % tab)
                        self.assertEqual(self.unnamed(), [], page + " " + tab)
                        self.assertNoRawReplies()
                        if code == "zh":
                            self.assertEqual(self.untranslated_options(), [], tab)
                        if tab == "performance" and kind == "keyboard":
                            # The keyboard has no DPI: the tab says so rather than showing an empty list.
                            self.assertTrue(self.page.eval("!!document.getElementById('perf-none')"
                                                           " && !document.getElementById('stage-count')"))
                        if tab == "buttons" and code == "fr" and kind == "keyboard":
                            # The functions show in our words, not as the client's upper-case names.
                            raw = self.page.eval("Array.from(document.querySelectorAll('#function-picker option,"
                                                 " #function-picker optgroup')).map(function (o) { return o.label; })"
                                                 ".filter(function (l) { return !/\\p{Ll}/u.test(l); })")
                            self.assertEqual(raw, [])
                            self.assertIn("Shift gauche", self.page.eval(
                                "document.querySelector('#panel-buttons [data-key=LSHIFT]').getAttribute('aria-label')"))
                        self.shoot("%s-%s-%s" % (kind, tab, code))
                else:
                    self.assertEqual(self.unnamed(), [], page)
                    if code == "zh":
                        self.assertEqual(self.untranslated_options(), [], page)
                    self.shoot("%s-%s" % (page.split(".")[0], code))
        self.assertClean()

    def choose(self, selector, value):
        """Picks an option of a select, as a user's choice in its list would."""
        self.page.eval("(function () { var s = document.querySelector(%s); s.value = %s;"
                       " s.dispatchEvent(new Event('change', {bubbles: true})); })()" % (json.dumps(selector), json.dumps(value)))

    def fill(self, selector, text):
        self.page.click(selector)
        self.page.eval("document.querySelector(%s).select()" % json.dumps(selector))
        self.page.type_text(text)
        self.page.eval("document.querySelector(%s).dispatchEvent(new Event('change', {bubbles: true}))" % json.dumps(selector))

    def written(self):
        self.page.wait("document.getElementById('messages').textContent.toLowerCase().indexOf('written') >= 0", what="the write")
        self.page.eval("document.getElementById('messages').textContent = ''")

    def test_device_mouse_buttons_dpi_and_macro(self):
        self.client.open("device.html?v=TSV-MOUSE-M100")
        for tab in ("buttons", "performance", "lighting", "macros", "firmware"):
            self.page.click("#tab-" + tab)
            self.page.wait("!document.getElementById('panel-%s').hidden" % tab)
            self.shoot("mouse-" + tab)
            self.assertEnglishOnly()
        # An empty macro says how to fill it.
        self.page.click("#tab-macros")
        self.assertTrue(self.page.eval("!document.getElementById('macro-empty').hidden"))
        # Assign DPI+ to the middle button: the device holds the button record.
        self.page.click("#tab-buttons")
        self.page.click("path[data-index='13']")
        # The picker starts at the button's own function.
        self.assertEqual(self.page.eval("document.getElementById('function-picker').selectedOptions[0].textContent"),
                         "Middle click")
        self.choose("#function-picker", json.dumps({"command": "DPI+", "type": "MOUSE"}, separators=(",", ":")))
        self.page.eval("document.addEventListener('mousedown', function () { window.pressedAt = performance.now(); }, true)")
        latencies = []
        # Each Assign writes (a Write sends only what changed): the button goes back and forth, ending on DPI+.
        for i in range(20):
            self.choose("#function-picker", json.dumps({"command": "DPI+" if i % 2 else "DPI-", "type": "MOUSE"},
                                                       separators=(",", ":")))
            self.page.click("#assign")
            self.written()
            latencies.append(self.page.eval("Number(document.body.dataset.messageAt) - window.pressedAt"))
        latencies.sort()
        MEASURES.setdefault("click to result shown, written on the lab (ms)", []).extend(latencies)
        print("measure: click to result p95 %.0f ms" % latencies[int(len(latencies) * 0.95) - 1])
        self.assertEqual(properties(self.client.lab_tool("show", "mouse")).get(13),
                         "01,00,00,00,00,00,00,00,00,00,00,01,21,00,00")
        # Undo, step by step, puts the middle click back.
        for _ in range(20):
            self.undo_key("z")
        self.assertEqual(properties(self.client.lab_tool("show", "mouse")).get(13),
                         "01,00,00,00,00,00,00,00,00,00,00,01,04,00,00")
        # The first DPI stage becomes 1200.
        self.page.click("#tab-performance")
        self.fill("#dpi-0", "1200")
        # No message of the undo steps may pass for this write's; written() clears it for the macro write after.
        self.page.eval("document.getElementById('messages').textContent = ''")
        self.page.click("#perf-apply")
        self.written()
        self.assertEqual(properties(self.client.lab_tool("show", "mouse")).get(43), "01,18,00,18,00")
        # Record two clicks on the pad and write them as a macro to the side button.
        self.page.click("#tab-macros")
        self.page.click("#macro-record")
        self.page.click("#record-pad")
        time.sleep(0.1)
        self.page.click("#record-pad")
        self.page.click("#macro-record")
        self.page.wait("document.querySelectorAll('#macro-steps tr').length >= 5", what="the recorded steps")
        self.shoot("mouse-macro-recorded")
        self.choose("#macro-button", "14")
        self.page.click("#macro-write")
        self.written()
        record = properties(self.client.lab_tool("show", "mouse")).get(14, "")
        self.assertTrue(record.startswith("01,01,01,00,00,00,00,00,00,00,00,04,"), record)
        self.assertIn("81,01,00", record)  # the left button goes down
        self.assertClean()

    def test_faults_of_the_device_tabs(self):
        """Faults a new user met on the device page, each checked as that user would meet it."""
        self.client.open("device.html?v=TSV-MOUSE-M100")
        # The tab bar follows the arrow keys, Home and End, and takes the focus along.
        for key, wanted in (("ArrowRight", "performance"), ("ArrowRight", "lighting"), ("ArrowLeft", "performance"),
                            ("End", "firmware"), ("ArrowRight", "buttons"), ("Home", "buttons")):
            self.page.eval("document.activeElement.getAttribute('role') === 'tab' || document.getElementById('tab-buttons').focus();"
                           " document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: %s, bubbles: true}))"
                           % json.dumps(key))
            self.assertEqual(self.page.eval("document.activeElement.id + ' ' + document.activeElement.getAttribute('aria-selected')"),
                             "tab-%s true" % wanted, key)
        self.assertClean()
        # A key combination typed for the middle button is not carried to the right button, nor written there.
        right_before = properties(self.client.lab_tool("show", "mouse")).get(12)
        self.page.click("path[data-index='13']")
        self.fill("#key-combo", "ctrl+shift+v")
        self.page.click("path[data-index='12']")
        self.assertEqual(self.page.eval("document.getElementById('key-combo').value"), "")
        self.page.eval("document.getElementById('function-picker').value = ''")
        self.page.click("#assign")
        self.page.wait("document.getElementById('messages').textContent.indexOf('Choose a function') >= 0")
        self.assertEqual(properties(self.client.lab_tool("show", "mouse")).get(12), right_before)
        # A DPI outside the range is said with the range, and nothing is written.
        dpi_before = properties(self.client.lab_tool("show", "mouse")).get(43)
        self.page.click("#tab-performance")
        self.fill("#dpi-0", "99999")
        self.page.click("#perf-apply")
        self.page.wait("document.getElementById('perf-problem').textContent !== ''", what="the range")
        self.assertIn("from 50 to 16000", self.page.eval("document.getElementById('perf-problem').textContent"))
        self.assertEqual(self.page.eval("document.getElementById('dpi-0').getAttribute('aria-invalid')"), "true")
        self.assertEqual(properties(self.client.lab_tool("show", "mouse")).get(43), dpi_before)
        self.shoot("mouse-performance-out-of-range")
        self.assertClean()

    def test_small_window_keeps_the_tabs_on_one_scrollable_line(self):
        self.page.call("Emulation.setDeviceMetricsOverride", width=400, height=300, deviceScaleFactor=0, mobile=False)
        try:
            self.client.open("device.html?v=TSV-MOUSE-M100")
            # The page itself does not scroll sideways; the section links and the tabs each stay on one line
            # (scrolling within it), the heading in view.
            page = "document.scrollingElement"
            self.assertLessEqual(self.page.eval(page + ".scrollWidth - " + page + ".clientWidth"), 1, "the page scrolls sideways")
            for selector in ("nav.sections a", "[role=tab]"):
                rows = self.page.eval("Array.from(document.querySelectorAll(%s)).map(function (b) { var r = b.getBoundingClientRect();"
                                      " return Math.round(r.top) + '/' + Math.round(r.height); })" % json.dumps(selector))
                self.assertEqual(len(set(rows)), 1, "%s wrap: %s" % (selector, rows))
            self.assertGreaterEqual(self.page.eval("document.getElementById('heading').getBoundingClientRect().left"), 0)
            self.page.click("#tab-firmware")
            self.page.eval("document.getElementById('tab-firmware').scrollIntoView({block: 'nearest', inline: 'nearest'})")
            self.assertTrue(self.page.eval("(function () { var r = document.getElementById('tab-firmware').getBoundingClientRect();"
                                           " return r.left >= 0 && r.right <= innerWidth + 1 && r.height > 0; })()"))
            self.assertLessEqual(self.page.eval(page + ".scrollWidth - " + page + ".clientWidth"), 1, "the page scrolls sideways")
            self.shoot("mouse-400x300")
        finally:
            self.page.call("Emulation.clearDeviceMetricsOverride")
        self.assertClean()

    def test_game_mode_macro_hint_in_the_page_language(self):
        for code in ("en", "fr"):
            self.page.eval("localStorage.setItem('tessavine.language', %s)" % json.dumps(code))
            self.client.open("gamemode.html")
            self.page.click("[data-key='30:0']")
            self.choose("#game-type", "macro")
            hint = self.page.eval("document.getElementById('game-value-hint').textContent")
            self.assertTrue(hint)
            self.assertFalse(re.search("[\u3400-\u9fff]", hint), hint)
        self.assertClean()

    def undo_key(self, key, shift=False):
        """Ctrl+Z / Ctrl+Shift+Z / Ctrl+Y on the page, then waits until the step has been written or refused."""
        self.page.eval("document.activeElement.blur(); document.dispatchEvent(new KeyboardEvent('keydown', {key: %s,"
                       " ctrlKey: true, shiftKey: %s, bubbles: true}))" % (json.dumps(key), json.dumps(shift)))
        self.page.wait("document.body.dataset.undoBusy === 'false'", what="the undo step")

    def reopen(self, tab):
        """Leaves the device page and comes back to one of its tabs, as a person would."""
        self.client.open("client.html")
        self.client.open("device.html?v=TSV-MOUSE-M100#" + tab)
        self.page.wait("!document.getElementById('panel-%s').hidden" % tab)

    def test_tabs_show_what_the_mouse_holds(self):
        # Changed behind the client's back: stage 2 at 2000 DPI, the light cyan and breathing.
        self.client.lab_tool("poke-property", "mouse", "44", "01,28,00,28,00")
        self.client.lab_tool("poke-property", "mouse", "57", "00,FF,FF")
        self.client.lab_tool("poke-property", "mouse", "53", "02")
        self.client.open("device.html?v=TSV-MOUSE-M100#performance")
        self.assertEqual(self.page.eval("document.getElementById('dpi-1').value"), "2000")
        self.page.click("#tab-lighting")
        self.assertEqual(self.page.eval("document.getElementById('light-colour').value"), "#00ffff")
        self.assertEqual(self.page.eval("document.getElementById('light-mode').selectedOptions[0].textContent"), "Breathing")
        self.shoot("mouse-lighting-held")
        # Written here, shown again after leaving and coming back; Write sends only what changed.
        self.page.click("#tab-performance")
        self.fill("#dpi-1", "1200")
        self.page.click("#perf-apply")
        self.written()
        held = properties(self.client.lab_tool("show", "mouse"))
        self.assertEqual(held.get(44), "01,18,00,18,00")
        self.assertEqual(held.get(57, "").upper(), "00,FF,FF", "Write put back a value it did not change")
        self.assertEqual(held.get(53), "02")
        self.reopen("performance")
        self.assertEqual(self.page.eval("document.getElementById('dpi-1').value"), "1200")
        # A key combination on the middle button shows as the button's function, on the drawing and in the picker.
        self.page.click("#tab-buttons")
        self.page.click("path[data-index='13']")
        self.fill("#key-combo", "Ctrl+Shift+V")
        self.page.click("#assign")
        self.written()
        self.reopen("buttons")
        self.page.click("path[data-index='13']")
        shown = [self.page.eval("document.getElementById('function-picker').selectedOptions[0].textContent"),
                 self.page.eval("document.querySelector(\"#button-functions li[data-index='13']\").textContent"),
                 self.page.eval("document.querySelector(\"path[data-index='13']\").getAttribute('aria-label')")]
        for text in shown:
            self.assertIn("ctrl+shift+v", text.lower().replace(" ", ""))
        self.shoot("mouse-buttons-held")
        self.assertNoRawReplies()
        self.assertClean()

    def test_undo_and_redo_across_two_tabs_keep_page_and_device_equal(self):
        self.client.lab_tool("poke-property", "mouse", "44", "01,28,00,28,00")  # 2000 DPI, set elsewhere
        self.client.open("device.html?v=TSV-MOUSE-M100#performance")
        middle = lambda: properties(self.client.lab_tool("show", "mouse")).get(13)
        stage2 = lambda: properties(self.client.lab_tool("show", "mouse")).get(44)
        middle_click = "01,00,00,00,00,00,00,00,00,00,00,01,04,00,00"  # the factory function, written or not
        self.fill("#dpi-1", "1200")
        self.page.click("#perf-apply")
        self.written()
        self.page.click("#tab-buttons")
        self.page.click("path[data-index='13']")
        self.choose("#function-picker", json.dumps({"command": "DPI+", "type": "MOUSE"}, separators=(",", ":")))
        self.page.click("#assign")
        self.written()
        dpi_plus = middle()
        self.assertNotEqual(dpi_plus, middle_click)
        picked = "document.getElementById('function-picker').selectedOptions[0].textContent"
        self.assertEqual(self.page.eval(picked), "Next DPI stage")
        # The visible buttons say what they take back.
        self.assertFalse(self.page.eval("document.getElementById('undo').disabled"))
        self.assertTrue(self.page.eval("document.getElementById('redo').disabled"))
        # Undo the button: device and picker go back to the middle click together.
        self.undo_key("z")
        self.assertEqual(middle(), middle_click)
        self.assertEqual(self.page.eval(picked), "Middle click")
        # Undo the DPI from another tab: the device gets back the 2000 it held, not the model's 800.
        self.undo_key("z")
        self.assertEqual(stage2(), "01,28,00,28,00")
        self.page.click("#tab-performance")
        self.assertEqual(self.page.eval("document.getElementById('dpi-1').value"), "2000")
        self.assertTrue(self.page.eval("document.getElementById('undo').disabled"))
        # Redo both, with both keys, and the button.
        self.undo_key("y")
        self.assertEqual(stage2(), "01,18,00,18,00")
        self.assertEqual(self.page.eval("document.getElementById('dpi-1').value"), "1200")
        self.undo_key("z", shift=True)
        self.assertEqual(middle(), dpi_plus)
        self.page.click("#undo")
        self.page.wait("document.body.dataset.undoBusy === 'false'")
        self.assertEqual(middle(), middle_click)
        # A step whose write fails says so and stays: the mouse is away, then back.
        self.client.lab_tool("unplug", "mouse")
        self.page.wait("!document.getElementById('offline-note').hidden", what="the mouse's removal")
        self.assertTrue(self.page.eval("document.getElementById('undo').disabled"))
        self.client.lab_tool("plug", "mouse")
        self.page.wait("document.getElementById('offline-note').hidden", what="the mouse's return")
        self.undo_key("z")
        self.assertEqual(stage2(), "01,28,00,28,00")
        self.assertNoRawReplies()
        self.assertClean()

    def test_keyboard_buttons_on_a_drawing_and_the_kept_frame(self):
        self.client.open("device.html?v=TSV-KEYBD-K200#lighting")
        self.page.wait("document.querySelector('[data-key=Q]')")
        self.assertIn("whenever the keyboard is connected", self.page.eval("document.getElementById('light-kept').textContent"))
        self.choose("#key-colour", "#00ff00")
        # Without the live preview only the filled frame goes out: the client takes a run of preview frames for an
        # animation and keeps none of it.
        self.page.click("#light-preview")
        self.page.drag("[data-key=Q]", "[data-key=E]")
        self.page.click("#key-fill")
        self.page.wait("document.body.dataset.undoBusy === 'false'")
        w_shown = "getComputedStyle(document.querySelector('#panel-lighting [data-key=W]')).backgroundColor"
        # The client keeps a frame once the frames have stopped for a moment; then the tab opens on it.
        self.page.eval("window.keptFrame = false; (function ask() { ClientRequest({request: JSON.stringify({FuncName:"
                       " 'GetDeviceSettings', Version: 'TSV-KEYBD-K200'}), onSuccess: function (r) {"
                       " if (JSON.parse(r).KeyLighting.value.length > 0) window.keptFrame = true; else setTimeout(ask, 100); },"
                       " onFailure: function () { setTimeout(ask, 100); }}); })()")
        self.page.wait("window.keptFrame", what="the kept frame")
        self.client.open("client.html")
        self.client.open("device.html?v=TSV-KEYBD-K200#lighting")
        self.page.wait("document.querySelector('#panel-lighting [data-key=W]')")
        self.assertEqual(self.page.eval(w_shown), "rgb(0, 255, 0)")
        self.assertNotEqual(self.page.eval(w_shown.replace("=W", "=R")), "rgb(0, 255, 0)")
        # Undo re-sends the frame before: W goes dark on the keyboard and on the page; redo lights it again.
        self.page.click("#light-preview")
        self.page.click("#panel-lighting [data-key=W]")
        self.choose("#key-colour", "#0000ff")
        self.page.click("#key-fill")
        self.page.wait("document.body.dataset.undoBusy === 'false'")
        w_lit = lambda: frame_bytes(self.client.lab_tool("frame", "keyboard"))[8 + 3 * 44:11 + 3 * 44]
        self.assertEqual(w_lit(), b"\x00\x00\xff")
        self.undo_key("z")
        self.assertEqual(w_lit(), b"\x00\xff\x00")
        self.assertEqual(self.page.eval(w_shown), "rgb(0, 255, 0)")
        self.undo_key("y")
        self.assertEqual(w_lit(), b"\x00\x00\xff")
        self.assertEqual(self.page.eval(w_shown), "rgb(0, 0, 255)")
        self.shoot("keyboard-lighting-kept")
        # The Buttons tab is the keyboard's drawing: keys in their places, each named with its function.
        self.page.click("#tab-buttons")
        drawn = self.page.eval("document.querySelectorAll('#panel-buttons .lighting-grid [data-key]:not(:disabled)').length")
        self.assertGreater(drawn, 100)
        self.page.click("#panel-buttons [data-key=W]")
        self.assertEqual(self.page.eval("document.getElementById('button-chosen').textContent"), "Key: W")
        self.assertTrue(self.page.eval("document.querySelector('#panel-buttons [data-key=W]').getAttribute('aria-label')"
                                       ".indexOf('W') === 0"))
        self.shoot("keyboard-buttons")
        self.assertClean()

    def test_keyboard_paints_three_keys(self):
        self.client.open("device.html?v=TSV-KEYBD-K200#lighting")
        self.page.wait("document.querySelector('[data-key=Q]')")
        self.choose("#key-colour", "#00ff00")
        before = self.page.eval("tessavineFramesSent()")
        self.page.drag("[data-key=Q]", "[data-key=E]")
        self.page.click("#key-fill")
        self.page.wait("tessavineFramesSent() > %d" % before)
        time.sleep(0.3)
        frame = frame_bytes(self.client.lab_tool("frame", "keyboard"))
        for position in (43, 44, 45):  # Q, W, E
            self.assertEqual(frame[8 + 3 * position:11 + 3 * position], b"\x00\xff\x00", position)
        self.assertEqual(frame[8 + 3 * 46:11 + 3 * 46], b"\x00\x00\x00")
        self.assertHeaderInPlace()
        self.shoot("keyboard-lighting")
        self.assertClean()

    def test_drag_across_the_key_editor_for_ten_seconds(self):
        self.client.open("device.html?v=TSV-KEYBD-K200#lighting")
        self.page.wait("document.querySelector('[data-key=ESC]')")
        frames = lambda: int(self.client.lab_tool("frame", "keyboard").split()[1])
        sent = lambda: int(self.page.eval("tessavineFramesSent()"))
        (x0, y0), (x1, y1) = self.page.center("[data-key=ESC]"), self.page.center("[data-key=NUMPERIOD]")
        # A frame the page sent while opening may still be on its way to the lab: both counts start once it landed.
        self.page.wait("tessavineFramesIdle()", timeout=90, what="the page's first frames to be answered")
        lab_before, page_before = frames(), sent()
        self.page.mouse("mouseMoved", x0, y0)
        self.page.mouse("mousePressed", x0, y0, 1, "left")
        start = time.monotonic()
        step = 0
        while time.monotonic() - start < 10:
            # Sweep across the grid and back, a key or more per move, so every move changes the selection;
            # 125 moves a second, sent without waiting for each (the protocol's round trip is slower than that).
            phase = (step % 40) / 20.0
            t = phase if phase <= 1 else 2 - phase
            self.page.post("Input.dispatchMouseEvent", type="mouseMoved", x=x0 + (x1 - x0) * t,
                           y=y0 + (y1 - y0) * ((step // 40) % 6) / 5.0, button="left", buttons=1, clickCount=1)
            step += 1
            time.sleep(max(0.0, start + step * 0.008 - time.monotonic()))
            if step % 25 == 0:
                self.page.pump(0.001)
        self.page.settle()
        elapsed = time.monotonic() - start
        self.page.mouse("mouseReleased", x1, y1, 0, "left")
        # No queue: once the moves stop, the frames stop, and every frame the page sent reached the device.
        self.page.wait("tessavineFramesIdle()", timeout=90, what="the last frames to be answered")
        time.sleep(0.5)
        settled = frames()
        time.sleep(1.0)
        self.assertEqual(frames(), settled, "frames kept coming after the drag")
        self.assertEqual(settled - lab_before, sent() - page_before, "frames lost or still queued")
        fps = (settled - lab_before) / elapsed
        MEASURES.setdefault("key editor drag: lighting frames a second on the lab over 10 s", []).append(fps)
        print("measure: drag for %.1f s, %d moves, %d frames on the lab = %.1f frames a second" %
              (elapsed, step, settled - lab_before, fps))
        self.assertGreater(settled - lab_before, 0)
        self.assertClean()

    def test_old_mouse_firmware_update(self):
        image = os.path.join(self.client.dir, "firmware-copy.bin")
        shutil.copy(os.path.join(self.client.dir, "lab", "sample-firmware.bin"), image)
        self.client.open("device.html?v=TSV-MOUSE-M050#firmware")
        self.fill("#firmware-path", image)
        self.page.click("#firmware-update")
        self.page.click("#dialog-yes")
        self.page.wait("document.getElementById('firmware-progress').getAttribute('aria-valuenow') === '100'", timeout=120,
                       what="the update")
        self.assertEqual(self.page.eval("document.querySelector('#firmware-progress + .progress-text').textContent"), "100%")
        # The page then shows the version the device reports now.
        self.page.wait("document.getElementById('firmware-current').textContent === '11'", what="the new version")
        self.assertIn("Firmware 11", self.page.eval("document.getElementById('summary').textContent"))
        self.shoot("firmware-done")
        self.assertIn("version 11", self.client.lab_tool("show", "old-mouse"))
        self.assertClean()

    def test_old_mouse_one_click_update(self):
        # The client knows an image for this mouse: one click, no file to find; the status names each step.
        self.client.open("device.html?v=TSV-MOUSE-M050#firmware")
        self.page.wait("!document.getElementById('firmware-offer').hidden", what="the offered update")
        self.assertEqual(self.page.eval("document.getElementById('firmware-offer').textContent"), "Update to version 11")
        self.assertEqual(self.page.eval("document.getElementById('firmware-offer-text').textContent"),
                         "Update available: version 11")
        self.shoot("firmware-offer")
        self.page.eval("window.seenSteps = []; new MutationObserver(function () {"
                       " var t = document.getElementById('firmware-status').textContent;"
                       " if (seenSteps[seenSteps.length - 1] !== t) seenSteps.push(t); })"
                       ".observe(document.getElementById('firmware-status'), {childList: true, characterData: true, subtree: true})")
        self.page.click("#firmware-offer")
        self.page.click("#dialog-yes")
        self.page.wait("document.getElementById('firmware-progress').getAttribute('aria-valuenow') === '100'", timeout=120,
                       what="the update")
        steps = self.page.eval("seenSteps")
        for step in ("Restarting the device into its boot loader…", "Erasing the old firmware…",
                     "Checking the new firmware…", "Restarting the device with its new firmware…",
                     "The firmware was updated."):
            self.assertIn(step, steps)
        self.page.wait("document.getElementById('firmware-current').textContent === '11'", what="the new version")
        self.page.wait("document.getElementById('firmware-offer').hidden", what="no offer once up to date")
        self.assertIn("No newer firmware is known", self.page.eval("document.getElementById('firmware-offer-text').textContent"))
        self.assertIn("version 11", self.client.lab_tool("show", "old-mouse"))
        self.assertClean()

    def test_game_mode_map(self):
        self.client.open("gamemode.html")
        self.page.wait("document.getElementById('game-status').dataset.state === 'ready'", what="the game-mode status")
        # A plays Ctrl+C; the right mouse button makes a left click.
        self.page.click("[data-key='30:0']")
        self.choose("#game-type", "Keyboard")
        self.fill("#game-value", "ctrl+c")
        self.page.click("#game-set")
        self.page.click("[data-key='4:10']")
        self.choose("#game-type", "Mouse")
        self.choose("#game-click", "单击左键()")
        self.page.click("#game-set")
        self.page.wait("document.querySelector(\"[data-key='4:10'] .assigned\").textContent.indexOf('Left click') >= 0")
        self.page.click("#game-apply")
        self.page.wait("document.getElementById('messages').textContent.indexOf('2 input(s)') >= 0", what="the map's answer")
        # Said in words: what was applied, and that it works now (game mode is on, holding the lab's keyboard).
        self.assertIn("Applied: 2 input(s) remapped. They work now.",
                      self.page.eval("document.getElementById('messages').textContent"))
        self.assertTrue(self.page.eval("document.getElementById('game-on').checked"))
        self.assertIn("lab keyboard 1", self.page.eval("document.getElementById('game-devices').textContent"))
        self.assertNoRawReplies()
        self.assertEnglishOnly()
        # The client's mode messages show as the current mode (sent through the client, as the key filter does).
        self.page.eval("new Promise(function (ok) { ClientRequest({request: JSON.stringify({FuncName: 'SendMsgToMainBrowser',"
                       " Url: location.href, Msg: 'SwitchMode(\"1\")'}), onSuccess: ok, onFailure: ok}); })")
        self.page.wait("document.getElementById('game-mode').dataset.mode === '1'", what="the mode switch")
        self.assertEqual(self.page.eval("document.getElementById('game-mode').textContent"), "Game mode 2")
        # The mode buttons choose the mode as F1-F4 do; the client's event marks the active one.
        self.page.click("#game-modes button[data-mode='2']")
        self.page.wait("document.querySelector(\"#game-modes button[aria-pressed='true']\").dataset.mode === '2'",
                       what="the chosen mode")
        # Each mode has its own map: game mode 3's is empty, the default mode's still has A.
        self.page.wait("document.querySelector(\"[data-key='30:0'] .assigned\").textContent === ''", what="mode 3's map")
        self.assertEqual(self.page.eval("document.getElementById('game-map-title').textContent"),
                         "Map of Game mode 3 (each mode has its own)")
        self.page.click("#game-modes button[data-mode='-1']")
        self.page.wait("document.querySelector(\"[data-key='30:0'] .assigned\").textContent.indexOf('ctrl+c') >= 0",
                       what="the default mode's map back")
        self.shoot("gamemode")
        self.assertClean()
        # What the client does with the page's map: replayed by the input lab of a headless client.
        effects = self.replay_map(self.page.eval("window.tessavineLastMap"), [
            {"at": 0, "device": 1, "code": 30, "state": 0}, {"at": 50, "device": 1, "code": 30, "state": 1},
            {"at": 300, "device": 11, "buttons": 4, "x": 0, "y": 0, "rolling": 0},
            {"at": 350, "device": 11, "buttons": 8, "x": 0, "y": 0, "rolling": 0},
            {"at": 600, "device": 1, "code": 16, "state": 0}])
        reports = [e["report"] for e in effects if "report" in e]
        self.assertTrue(any(r.startswith("4009070100060000") for r in reports), reports)  # Ctrl+C
        self.assertTrue(any(r.startswith("4005040100") for r in reports), reports)  # the left button
        self.assertEqual([e["pass"]["code"] for e in effects if "pass" in e], [16])  # Q is not mapped

    def test_music_lighting(self):
        os.makedirs(os.path.join(self.client.dir, "music"))
        write_tone(os.path.join(self.client.dir, "music", "tone.wav"), 1000, 30)
        self.client.open("client.html")
        self.page.click("#nav-music")
        music = Page(self.client.port, url_part="black/client.html")
        try:
            music.wait("document.body.dataset.ready === 'true'")
            self.assertEqual(music.eval("innerWidth + 'x' + innerHeight"), "1160x720")
            music.eval("localStorage.getItem('tessavine.language')")
            music.click("#music-play")
            music.wait("document.getElementById('music-status').dataset.state === 'music.noFile'")
            music.click("#music-file")
            music.type_text("music/tone.wav")
            music.click("#music-play")
            music.wait("document.getElementById('music-status').dataset.state === 'music.playing'", what="the spectrum")
            music.wait("tessavineMusicFrames() >= 10", timeout=60, what="lighting frames")
            music.wait("document.getElementById('music-time').textContent.indexOf(' / 00:30') > 0")
            frame = frame_bytes(self.client.lab_tool("frame", "keyboard"))
            lit = [p for p in range(126) if frame[8 + 3 * p:11 + 3 * p] != b"\x00\x00\x00"]
            # One column lights, from the bottom row up: the 1 kHz band; the lowest band (Esc's column) is dark.
            self.assertTrue(lit, "no key lit")
            self.assertEqual(len({p % 21 for p in lit}), 1, lit)
            self.assertNotIn(0, lit)
            self.shoot_page(music, "music")
            music.click("#music-pause")
            music.wait("document.getElementById('music-status').dataset.state === 'music.paused'")
            # A path outside the application folder is refused in words, before anything is sent.
            music.eval("document.getElementById('music-file').value = '/etc/passwd'")
            music.click("#music-play")
            music.wait("document.getElementById('music-status').dataset.state === 'music.outside'")
            music.pump(0.3)
            self.assertEqual(music.errors, [], "script errors")
            self.assertEqual(music.failed, [], "failed resources")
        finally:
            music.close()
        self.assertClean()

    def test_profiles(self):
        self.client.open("profiles.html?v=TSV-MOUSE-M100")
        for name in ("Game", "Office"):
            self.fill("#profile-name", name)
            self.page.click("#profile-save")
            self.page.wait("document.querySelector('[data-profile=%s] .active') && !document.body.dataset.busy" % name,
                           what="the saved profile " + name)
        # Enter confirms a rename.
        self.fill("#profile-name", "Spare")
        self.page.click("#profile-save")
        self.page.wait("document.querySelector('[data-profile=Spare]') && !document.body.dataset.busy", what="the profile Spare")
        self.page.click("[data-profile=Spare] .rename")
        self.page.eval("document.activeElement.value = 'Kept'")
        self.page.eval("document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))")
        self.page.wait("document.querySelector('[data-profile=Kept]') && !document.body.dataset.busy", what="the rename by Enter")
        self.page.click("[data-profile=Game] .activate")
        # The mark moves at once ("ProfileActivated"); the lists load again after the answer.
        self.page.wait("document.querySelector('[data-profile=Game] .active') && !document.body.dataset.busy",
                       what="the activation")
        # The default rule and one program.
        self.choose("#rule-profile-0", "Office")
        self.page.click("#rules-add")
        # The new row is not read as the default's.
        self.assertEqual(self.page.eval("document.getElementById('rule-profile-1').getAttribute('aria-label')"),
                         "Profile for the new program")
        self.fill("#rule-program-1", "firefox-esr")
        self.assertEqual(self.page.eval("document.getElementById('rule-profile-1').getAttribute('aria-label')"),
                         "Profile for firefox-esr")
        self.choose("#rule-profile-1", "Game")
        self.page.click("#rules-save")
        self.page.wait("document.getElementById('rules-result').textContent.indexOf('saved') >= 0", what="the rules")
        # The program in front here is not firefox-esr: the default rule switches to Office, writing nothing (both
        # profiles hold the same settings), and "ProfileActivated" moves the mark.
        self.page.wait("document.querySelector('[data-profile=Office] .active')"
                       " && !document.querySelector('[data-profile=Game] .active')", what="the default rule's switch")
        self.assertEqual(self.page.eval("document.getElementById('rule-program-1').value"), "firefox-esr")
        self.assertEqual(self.page.eval("document.getElementById('rule-profile-0').value"), "Office")
        # Export, change the device's memory behind the client's back, and see the import's differences first.
        self.page.click("#backup-export")
        self.page.wait("document.getElementById('backup-result').textContent.indexOf('Exported') >= 0", what="the export")
        before = self.client.lab_tool("memory", "mouse", "10", "2")
        self.client.lab_tool("poke", "mouse", "10", "5A,A5")
        self.assertNotEqual(self.client.lab_tool("memory", "mouse", "10", "2"), before)
        self.page.click("#backup-diff")
        self.page.wait("!document.getElementById('backup-changes').hidden", what="the differences")
        self.assertIn("5A", self.page.eval("document.getElementById('backup-changes').textContent").upper())
        self.page.eval("document.getElementById('messages').textContent = ''")
        self.shoot("profiles")
        self.page.click("#backup-import")
        self.page.wait("document.getElementById('backup-result').textContent.indexOf('Imported') >= 0", what="the import")
        self.assertEqual(self.client.lab_tool("memory", "mouse", "10", "2"), before)
        self.assertNoRawReplies()
        self.assertEnglishOnly()
        self.assertClean()

    def shoot_page(self, page, name):
        page.screenshot(os.path.join(SHOTS, name + ".png"))

    def replay_map(self, map_text, strokes):
        folder = tempfile.mkdtemp(prefix="tessavine-e2e-replay-")
        try:
            script = os.path.join(folder, "strokes.jsonl")
            with open(script, "w") as out:
                out.write("".join(json.dumps(s) + "\n" for s in strokes))
            log = os.path.join(folder, "effects.jsonl")
            request = json.dumps({"FuncName": "RefreshVirtualDrive", "VirtualStr": map_text})
            run = subprocess.run([os.path.join(BIN, "tessavine"), "--headless", "--app-dir", folder,
                                  "--input-source", "script:" + script, "--input-log", log],
                                 input=request + "\n", capture_output=True, text=True, timeout=240,
                                 env=dict(os.environ, TMPDIR=folder))
            self.assertIn("RefreshVirtualDrive success!", run.stdout, run.stderr)
            with open(log) as lines:
                return [json.loads(line) for line in lines if line.strip()]
        finally:
            shutil.rmtree(folder, ignore_errors=True)


# The game-mode test runs the client with the input lab: one stroke far in the future keeps its filter running.
GAME_SCRIPT = os.path.join(tempfile.gettempdir(), "tessavine-e2e-idle-strokes-%d.jsonl" % os.getpid())
# The input log must be a regular file the client can write (it refuses /dev/null).
GAME_LOG = os.path.join(tempfile.gettempdir(), "tessavine-e2e-input-log-%d.jsonl" % os.getpid())
PagesTest.CLIENT_ARGS["test_game_mode_map"] = ("--input-source", "script:" + GAME_SCRIPT,
                                               "--input-log", GAME_LOG)


def setUpModule():
    with open(GAME_SCRIPT, "w") as out:
        out.write(json.dumps({"at": 3600000, "device": 1, "code": 16, "state": 0}) + "\n")


def tearDownModule():
    os.remove(GAME_SCRIPT)
    if os.path.exists(GAME_LOG):
        os.remove(GAME_LOG)
    for name, values in MEASURES.items():
        print("measure: %s median %.0f max %.0f over %d" % (name, statistics.median(values), max(values), len(values)))


if __name__ == "__main__":
    if not os.environ.get("DISPLAY"):
        print("SKIP: the end-to-end pages test needs an X display (run under xvfb-run -a)")
        sys.exit(77)
    unittest.main(verbosity=2)
