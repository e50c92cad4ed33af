#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""torvo serve seen by a browser: headless Chromium, driven through its
DevTools protocol, opens a served page; the page must follow an edit of its
template by itself, show the error page with the right line when the
template breaks (saved as serve-error.png in the output folder), and come
back when it is fixed. Exits 77 (skipped) when Chromium or the websocket
module is missing."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIPPED = 77
STEP_SECONDS = 30


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIPPED)


def wait_for(what, probe, seconds=STEP_SECONDS):
    """Calls probe until it gives something true; fails after seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


class DevTools:
    """One page target of Chromium, spoken to over its websocket."""

    def __init__(self, url):
        import websocket
        self.socket = websocket.create_connection(url, timeout=STEP_SECONDS,
                                                  suppress_origin=True)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise AssertionError(f"{method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")


def write(path, text):
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def start_server(torvo, work):
    server = subprocess.Popen([torvo, "serve", "site", "--port", "0", "-D", "who=World"],
                              cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
    line = server.stdout.readline()
    match = re.search(r"http://127\.0\.0\.1:\d+/", line)
    if not match:
        server.kill()
        raise AssertionError(f"torvo serve printed no URL: {line!r} {server.stderr.read()!r}")
    return server, match.group(0)


def start_browser(chromium, profile, url):
    browser = subprocess.Popen(
        [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--window-size=900,600", f"--user-data-dir={profile}",
         "--remote-debugging-port=0", url],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")

    def devtools_port():
        try:
            with open(port_file, encoding="utf-8") as file:
                return file.readline().strip()
        except OSError:
            return None

    port = wait_for("Chromium's DevTools port", devtools_port)

    def page_target():
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as reply:
            targets = json.load(reply)
        return next((t for t in targets if t.get("type") == "page"
                     and t.get("url", "").startswith(url)), None)

    return browser, wait_for("the page in Chromium", page_target)["webSocketDebuggerUrl"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--torvo", required=True)
    parser.add_argument("--out", required=True, help="where serve-error.png is saved")
    arguments = parser.parse_args()

    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        skip("Chromium is not installed (Debian: apt-get install chromium)")
    try:
        import websocket  # noqa: F401
    except ImportError:
        skip("the websocket module is missing (Debian: apt-get install python3-websocket)")

    with tempfile.TemporaryDirectory() as work:
        site = os.path.join(work, "site")
        os.mkdir(site)
        page = os.path.join(site, "index.html")
        write(page, "<html><body>\n<h1>Hello {{ who }}</h1>\n</body></html>\n")
        profile = os.path.join(work, "profile")
        os.mkdir(profile)
        server, url = start_server(arguments.torvo, work)
        browser = None
        try:
            browser, target = start_browser(chromium, profile, url)
            tools = DevTools(target)
            text = lambda: tools.evaluate("document.body ? document.body.innerText : ''") or ""
            wait_for("the page", lambda: "Hello World" in text())

            # The test never reloads the page: its script does.
            write(page, "<html><body>\n<h1>Hello again, {{ who }}</h1>\n</body></html>\n")
            wait_for("the edited page", lambda: "Hello again, World" in text())

            write(page, "<html><body>\n<h1>Hello {{ who }}</h1>\n"
                        "{% if who == %}<p>broken</p>{% endif %}\n</body></html>\n")
            wait_for("the error page at line 3", lambda: "site/index.html:3:1" in text())
            assert "Template error" in text(), text()
            tools.call("Emulation.setDeviceMetricsOverride", width=900, height=400,
                       deviceScaleFactor=1, mobile=False)
            shot = tools.call("Page.captureScreenshot", format="png")["data"]
            import base64
            os.makedirs(arguments.out, exist_ok=True)
            screenshot = os.path.join(arguments.out, "serve-error.png")
            with open(screenshot, "wb") as file:
                file.write(base64.b64decode(shot))
            print(f"error page saved as {screenshot}")

            write(page, "<html><body>\n<h1>Fixed, {{ who }}</h1>\n</body></html>\n")
            wait_for("the fixed page", lambda: "Fixed, World" in text())
        finally:
            if browser:
                browser.terminate()
                try:
                    browser.wait(10)
                except subprocess.TimeoutExpired:
                    browser.kill()
            server.terminate()
            server.wait(10)
    print("torvo serve: the browser followed the edit, the error and the fix")


if __name__ == "__main__":
    main()
