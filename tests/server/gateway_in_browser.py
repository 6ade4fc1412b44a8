#!/usr/bin/env python3
"""Opens the sandbox gateway page in headless Chromium, presses Pay, and checks
that the browser is sent to the app's deep link with the outcome.

The browser is driven over its DevTools protocol on a pipe (fds 3 and 4,
messages ended by NUL), so no network port is opened for it.

usage: gateway_in_browser.py GAMESERVER [SCREENSHOT.png]
"""
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

TID = "5b1d2c3e-4f50-4a6b-8c7d-9e0f1a2b3c4d"


class Browser:
    def __init__(self, profile):
        self.to_r, self.to_w = os.pipe()
        self.from_r, self.from_w = os.pipe()
        # No background traffic: this machine's network may be closed.
        args = ["chromium", "--headless=new", "--remote-debugging-pipe", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, "--window-size=1280,900", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")

        def pipes():
            os.dup2(self.to_r, 3)
            os.dup2(self.from_w, 4)

        self.process = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=pipes,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(self.to_r)
        os.close(self.from_w)
        self.buffer = b""
        self.last_id = 0
        self.session = None

    def send(self, method, params=None):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params or {}}
        if self.session:
            message["sessionId"] = self.session
        os.write(self.to_w, json.dumps(message).encode() + b"\0")
        return self.last_id

    def read(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.time()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.from_r], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.from_r, 1 << 16)
            if not chunk:
                return None
            self.buffer += chunk
        message, _, self.buffer = self.buffer.partition(b"\0")
        return json.loads(message)

    def wait(self, predicate, seconds=20):
        deadline = time.time() + seconds
        while True:
            message = self.read(deadline)
            if message is None or predicate(message):
                return message

    def call(self, method, params=None):
        sent = self.send(method, params)
        reply = self.wait(lambda m: m.get("id") == sent)
        if reply is None or "error" in reply:
            raise RuntimeError(f"{method} failed: {reply}")
        return reply["result"]

    def close(self):
        self.process.kill()
        self.process.wait()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if not shutil.which("chromium"):
        print("chromium is missing: run scripts/install-deps")
        return 1
    work = tempfile.mkdtemp(prefix="gateway-browser-")
    server = subprocess.Popen([sys.argv[1], "--dev", "--port", "0", "--data-dir", os.path.join(work, "server"), "--quiet"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    browser = None
    try:
        line = server.stdout.readline()
        base = line.split("listening on ")[1].split()[0]
        page = f"{base}payments/sandbox?userid=1&chip_id=2&transaction_id={TID}"
        browser = Browser(os.path.join(work, "profile"))
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        browser.session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        browser.call("Page.enable")
        browser.send("Page.navigate", {"url": page})
        if not browser.wait(lambda m: m.get("method") == "Page.loadEventFired"):
            print("the gateway page did not load")
            return 1
        text = browser.call("Runtime.evaluate", {"expression": "document.body.innerText"})["result"]["value"]
        for expected in ("SANDBOX GATEWAY", "550 chips", TID, "Pay", "Cancel"):
            if expected not in text:
                print(f"the page does not show {expected!r}: {text!r}")
                return 1
        if len(sys.argv) > 2:
            shot = browser.call("Page.captureScreenshot", {"format": "png"})["data"]
            import base64
            with open(sys.argv[2], "wb") as out:
                out.write(base64.b64decode(shot))
        browser.call("Runtime.evaluate", {"expression": "document.getElementById('pay').click()"})
        link = f"tablestakes:payment?status=paid&transaction_id={TID}"
        navigation = browser.wait(lambda m: m.get("method") in ("Page.frameRequestedNavigation",
                                                                  "Page.frameScheduledNavigation")
                                  and m["params"]["url"].startswith("tablestakes:"))
        if not navigation:
            print("the browser was not sent to the app's link after Pay")
            return 1
        if navigation["params"]["url"] != link:
            print(f"wrong link: {navigation['params']['url']}")
            return 1
        # The server kept the payment: the page now says so and offers no Pay.
        again = urllib.request.urlopen(page).read().decode()
        if "already paid" not in again or 'id="pay"' in again:
            print("the payment was not recorded")
            return 1
        print("ok: Pay led to", link)
        return 0
    finally:
        if browser:
            browser.close()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
