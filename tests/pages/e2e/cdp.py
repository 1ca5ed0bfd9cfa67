"""A small client of the engine's DevTools protocol (QTWEBENGINE_REMOTE_DEBUGGING):
evaluate script, click and type as a user would, take screenshots, and collect
every uncaught script error, console error and failed resource of the page."""

import base64
import itertools
import json
import os
import time
import urllib.request

import websocket  # Debian: python3-websocket


class PageError(Exception):
    pass


class Page:
    def __init__(self, port, timeout=30, start_timeout=120, url_part="", alive=lambda: True):
        self.port = port
        self.timeout = timeout
        # A client starting on a loaded machine can take long to open its DevTools port.
        deadline = time.time() + start_timeout
        target = None
        while time.time() < deadline and target is None:
            if not alive():
                raise PageError("the client ended before it showed a page")
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=2) as reply:
                    pages = [t for t in json.load(reply) if t.get("type") == "page" and url_part in t.get("url", "")]
                target = pages[0] if pages else None
            except OSError:
                pass
            if target is None:
                time.sleep(0.2)
        if target is None:
            raise PageError("no page on the DevTools port %d" % port)
        self.ws = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=timeout, suppress_origin=True)
        self.ids = itertools.count(1)
        self.errors = []
        self.failed = []
        self.events = []
        for domain in ("Runtime", "Log", "Network", "Page"):
            self.call(domain + ".enable")

    def _event(self, message):
        if "id" in message:
            # The answer of a posted command (see post), or a late one nobody waits for.
            getattr(self, "posted", set()).discard(message["id"])
            if "error" in message:
                self.errors.append("protocol: %s" % message["error"])
            return
        method = message.get("method", "")
        params = message.get("params", {})
        self.events.append(method)
        if method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            text = details.get("exception", {}).get("description") or details.get("text", "")
            self.errors.append("uncaught: %s (%s:%s)" % (text, details.get("url", ""), details.get("lineNumber", "")))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            entry = params["entry"]
            self.errors.append("log: %s %s" % (entry.get("text", ""), entry.get("url", "")))
        elif method == "Runtime.consoleAPICalled" and params.get("type") == "error":
            self.errors.append("console.error: %s" % [a.get("value", a.get("description")) for a in params.get("args", [])])
        elif method == "Network.loadingFailed" and not params.get("canceled"):
            self.failed.append("%s %s" % (params.get("errorText", ""), params.get("requestId", "")))
        elif method == "Network.responseReceived":
            response = params.get("response", {})
            if response.get("status", 200) >= 400:
                self.failed.append("%d %s" % (response["status"], response.get("url", "")))

    def call(self, method, **params):
        ident = next(self.ids)
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        deadline = time.time() + self.timeout
        while time.time() < deadline:
            message = json.loads(self.ws.recv())
            if message.get("id") == ident:
                if "error" in message:
                    raise PageError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._event(message)
        raise PageError("%s: no answer" % method)

    def post(self, method, **params):
        """Sends a command without waiting for its answer (see settle); for input at a steady rate."""
        ident = next(self.ids)
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        self.posted = getattr(self, "posted", set()) | {ident}

    def settle(self):
        """Reads until every posted command has answered."""
        deadline = time.time() + self.timeout
        while getattr(self, "posted", None) and time.time() < deadline:
            self._event(json.loads(self.ws.recv()))
        if getattr(self, "posted", None):
            raise PageError("%d posted commands did not answer" % len(self.posted))

    def pump(self, seconds=0.05):
        """Reads the events that arrived meanwhile."""
        self.ws.settimeout(seconds)
        try:
            while True:
                self._event(json.loads(self.ws.recv()))
        except websocket.WebSocketTimeoutException:
            pass
        finally:
            self.ws.settimeout(self.timeout)

    def eval(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise PageError("script failed: %s" % result["exceptionDetails"])
        return result.get("result", {}).get("value")

    def wait(self, expression, timeout=None, what=None):
        deadline = time.time() + (timeout or self.timeout)
        while time.time() < deadline:
            try:
                if self.eval("!!(%s)" % expression):
                    return
            except PageError:
                pass
            self.pump(0.05)
        raise PageError("timed out waiting for %s" % (what or expression))

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def center(self, selector):
        box = self.eval("(function () { var e = document.querySelector(%s); if (!e) return null;"
                        " e.scrollIntoView({block: 'center'}); var r = e.getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))
        if not box:
            raise PageError("nothing matches %s" % selector)
        return box

    def mouse(self, kind, x, y, buttons=0, button="none"):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, buttons=buttons, clickCount=1)

    def click(self, selector):
        x, y = self.center(selector)
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, 1, "left")
        self.mouse("mouseReleased", x, y, 0, "left")

    def drag(self, start, end, steps=8):
        (x0, y0), (x1, y1) = self.center(start), self.center(end)
        self.mouse("mouseMoved", x0, y0)
        self.mouse("mousePressed", x0, y0, 1, "left")
        for i in range(1, steps + 1):
            self.mouse("mouseMoved", x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, 1, "left")
        self.mouse("mouseReleased", x1, y1, 0, "left")

    def key(self, key, code=None, text=None, modifiers=0, vk=0):
        params = dict(key=key, code=code or key, modifiers=modifiers, windowsVirtualKeyCode=vk)
        down = dict(params, type="keyDown")
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", **params)

    def type_text(self, text):
        self.call("Input.insertText", text=text)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        # Whole or not at all: two runs of the suite may write the same screenshot at once.
        partial = "%s.%d.part" % (path, os.getpid())
        with open(partial, "wb") as out:
            out.write(base64.b64decode(data))
        os.replace(partial, path)

    def close(self):
        self.ws.close()
