#!/usr/bin/env python3
"""Opens the server's /verify page in headless Chromium for past rounds of
Dragon Tiger and Fun Target and checks that the browser's own recomputation
verifies them: commitment, signed epoch and chain, and result. A wrong public
key must fail the signature step.

usage: verify_in_browser.py GAMESERVER [SCREENSHOT.png]
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gateway_in_browser import Browser  # noqa: E402


def post(base, path, fields):
    data = urllib.parse.urlencode(fields).encode()
    return json.loads(urllib.request.urlopen(base + path, data).read().decode())


def verdict(browser, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        done = browser.call("Runtime.evaluate", {"expression": "document.getElementById('verdict').dataset.done || ''"})
        if done["result"].get("value"):
            break
        time.sleep(0.2)
    text = browser.call("Runtime.evaluate", {"expression": "document.body.innerText"})["result"]["value"]
    return done["result"].get("value", ""), text


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if not shutil.which("chromium"):
        print("chromium is missing: run scripts/install-deps")
        return 1
    work = tempfile.mkdtemp(prefix="verify-browser-")
    # Every round in a signed epoch at once, and a delay of 100000 SHA-256
    # iterations for the page to run through.
    config = os.path.join(work, "gameserver.toml")
    with open(config, "w") as out:
        out.write("[fairness]\nsalt_window_seconds = 0\ndelay_iterations = 100000\n")
    server = subprocess.Popen([sys.argv[1], "--dev", "--config", config, "--port", "0",
                               "--data-dir", os.path.join(work, "server"), "--quiet"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    browser = None
    try:
        line = server.stdout.readline()
        base = line.split("listening on ")[1].split()[0]
        # The runner makes the past rounds' keys just after the start.
        for _ in range(300):
            dragon_results = post(base, "Dragon_tiger/results", {})["results"]
            target_results = post(base, "Funtarget/results", {})["results"]
            if dragon_results and target_results:
                break
            time.sleep(0.1)
        dragon = dragon_results[0]["id"]
        target = target_results[0]["round_id"]
        browser = Browser(os.path.join(work, "profile"))
        tab = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        browser.session = browser.call("Target.attachToTarget", {"targetId": tab, "flatten": True})["sessionId"]
        browser.call("Page.enable")
        for game, round_id, expected in (("dragon_tiger", dragon, "the seed deals Dragon"),
                                         ("fun_target", target, "the seed draws number")):
            browser.send("Page.navigate", {"url": f"{base}verify?game={game}&round_id={round_id}"})
            if not browser.wait(lambda m: m.get("method") == "Page.loadEventFired"):
                print("the verify page did not load")
                return 1
            done, text = verdict(browser)
            if (done != "verified" or expected not in text or "gives the head" not in text or "Formulas" not in text
                    or "SHA-256 iterations" not in text):
                print(f"{game} round {round_id} was not verified: {text!r}")
                return 1
            if game == "dragon_tiger" and len(sys.argv) > 2:
                shot = browser.call("Page.captureScreenshot", {"format": "png"})["data"]
                with open(sys.argv[2], "wb") as out:
                    out.write(base64.b64decode(shot))
        # Another key: the signature step fails and the page says so.
        browser.call("Runtime.evaluate", {"expression": "document.getElementById('verdict').dataset.done = '';"
                                          "document.getElementById('key').value = '" + "11" * 32 + "';"
                                          "document.getElementById('check').click()"})
        done, text = verdict(browser)
        if done != "failed" or "\u26a0 epoch" not in text:
            print(f"a wrong key was not caught: {text!r}")
            return 1
        print("ok: the browser verified", dragon, "and", target, "and refused a wrong key")
        return 0
    finally:
        if browser:
            browser.close()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
