#!/usr/bin/env python3
"""A new player's money around the loop, as on a fresh machine: the real app
(headless, driven by its script mode) against a development gameserver, the
sandbox gateway's page in headless Chromium.

The player registers with the code the server "sent", buys the 500 + 50 pack
through the gateway page (Pay in the browser), and the app shows the 550 chips
with no return link: the gateway's signed notification credited them and the
app's own checks found it. Then a manual deposit of 100 with a screenshot is
approved by the operator on the operator page in the browser (its password,
its session cookie and the form's token, the screenshot shown), and the app
shows 650. The player wins a Dragon Tiger round (10 chips ten times on each
side, round after round until one side wins), fills in the profile's payout
details, binds the phone, starts the app again (the login then knows the
binding) and withdraws 100 of the winnings; the operator marks it paid on the
operator page. After every step the ledger of every player adds up to the
stored balances.

Skipped (exit 77) where Chromium is not installed.

usage: money_loop.py GAMESERVER APP
"""
import json
import os
import queue
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gateway_in_browser import Browser  # noqa: E402

PHONE = "9123456780"
OPERATOR_PASSWORD = "loop-operator-2027"
PASSWORD = "Loop-pass-2027"
REGISTER = "Main/Loading/Register/Panel/"
LOGIN = "Main/Loading/LoginPanel/LoginForm/"


class Failure(Exception):
    pass


class Server:
    def __init__(self, binary, work):
        self.data = os.path.join(work, "server")
        config = os.path.join(work, "gameserver.toml")
        with open(config, "w") as out:
            out.write('[payments]\noperator_password = "' + OPERATOR_PASSWORD + '"\n')
        self.process = subprocess.Popen([binary, "--dev", "--port", "0", "--data-dir", self.data, "--config", config],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = queue.Queue()
        self.base = None
        threading.Thread(target=self._read, daemon=True).start()
        deadline = time.time() + 20
        while self.base is None and time.time() < deadline:
            try:
                line = self.lines.get(timeout=1)
            except queue.Empty:
                continue
            found = re.search(r"(http://127\.0\.0\.1:\d+/)", line)
            if found and "serving on" in line:
                self.base = found.group(1)
        if not self.base:
            raise Failure("the gameserver did not start")

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)

    def code_for(self, phone, seconds=10):
        masked = phone[:2] + "******" + phone[-2:]
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                line = self.lines.get(timeout=0.5)
            except queue.Empty:
                continue
            found = re.search(r"SMS to " + re.escape(masked) + r": .*?(\d{6}) is your code", line)
            if found:
                return found.group(1)
        raise Failure("no code reached " + masked)

    def ledger_matches_balances(self, step):
        db = sqlite3.connect("file:" + os.path.join(self.data, "gameserver.db") + "?mode=ro", uri=True)
        try:
            for account in ("wallet", "winning_wallet", "bonus", "freeze_wallet"):
                rows = db.execute(
                    "SELECT users.id, users." + account + ", COALESCE((SELECT SUM(delta) FROM ledger "
                    "WHERE ledger.user_id = users.id AND ledger.account = ?), 0) FROM users", (account,)).fetchall()
                for user, stored, summed in rows:
                    if stored != summed:
                        raise Failure(f"after {step}: player {user} has {account} {stored} but the ledger sums to {summed}")
        finally:
            db.close()

    def withdrawal_state(self, phone):
        db = sqlite3.connect("file:" + os.path.join(self.data, "gameserver.db") + "?mode=ro", uri=True)
        try:
            row = db.execute("SELECT withdrawals.status FROM withdrawals JOIN users ON users.id = withdrawals.user_id "
                             "WHERE users.phone = ? ORDER BY withdrawals.id DESC LIMIT 1", (phone,)).fetchone()
            return row[0] if row else None
        finally:
            db.close()

    def balances(self, phone):
        db = sqlite3.connect("file:" + os.path.join(self.data, "gameserver.db") + "?mode=ro", uri=True)
        try:
            return db.execute("SELECT wallet, winning_wallet, bonus FROM users WHERE phone = ?", (phone,)).fetchone()
        finally:
            db.close()

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Drive:
    """The app in its script mode: one command a line, one JSON answer a line."""

    def __init__(self, binary, base, work):
        self.process = subprocess.Popen([binary, "--headless", "--drive", "--base-url", base,
                                         "--data-dir", os.path.join(work, "app")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, bufsize=1)

    def run(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if not answer.get("ok"):
            raise Failure(f"{line!r}: {answer}")
        return answer

    def text(self, path):
        return self.run("get " + path)["node"].get("text", "")

    def active(self, path):
        try:
            return self.run("get " + path)["node"].get("activeInHierarchy", False)
        except Failure:  # not built yet
            return False

    def until(self, what, predicate, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.run("advance 0.25")
            self.run("settle")
            if predicate():
                return
        raise Failure("timed out waiting for " + what + "; the toast reads " + repr(self.toast()))

    def toast(self):
        try:
            return self.text("Services/ErrorMessage/Text")
        except Failure:
            return ""

    def until_real(self, what, predicate, seconds=60, step=0.1):
        """As until, with the app's clock kept in step with the wall clock
        (the server's rounds run on real time)."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            started = time.time()
            self.run(f"advance {step}")
            self.run("settle")
            if predicate():
                return
            time.sleep(max(0.0, step - (time.time() - started)))
        raise Failure("timed out waiting for " + what)

    def stop(self):
        try:
            self.run("quit")
        except Exception:
            pass
        self.process.kill()
        self.process.wait()


def register(server, app):
    app.run("settle")
    app.run("press " + LOGIN + "Register")
    app.run("type " + REGISTER + "Name Loop")
    app.run("type " + REGISTER + "Phone " + PHONE)
    app.run("press " + REGISTER + "GetCode")
    app.run("settle")
    code = server.code_for(PHONE)
    app.run("type " + REGISTER + "Code " + code)
    app.run("type " + REGISTER + "Password " + PASSWORD)
    app.run("press " + REGISTER + "Submit")
    app.run("settle")
    app.run("advance 3")
    app.until("the menu", lambda: app.active("Main/Menu/Header/Balance/Amount"))
    app.until("the balance", lambda: app.text("Main/Menu/Header/Balance/Amount") == "0")


def screenshot_file(work):
    """A small PNG of a payment receipt, made here."""
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    width, height = 48, 32
    rows = b"".join(b"\0" + b"".join(bytes((x * 5, y * 7, 160)) for x in range(width)) for y in range(height))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    path = os.path.join(work, "receipt.png")
    with open(path, "wb") as out:
        out.write(png)
    return path


def deposit_by_hand(app, work):
    if not app.active("Main/Menu/Shop"):
        app.run("press Main/Menu/BottomBar/Shop")
    app.until("the shop's lists", lambda: app.active("Main/Menu/Shop/Panel/Packs/Pack0"))
    app.run("press Main/Menu/Shop/Panel/Packs/Pack0")  # 100 + 0
    app.run("press Main/Menu/Shop/Panel/Buy")
    app.until("the payment methods", lambda: app.active("Main/Menu/PayMethods/Panel/Methods/Method1"))
    app.run("press Main/Menu/PayMethods/Panel/Methods/Method1")
    app.until("the manual form", lambda: app.active("Main/Menu/ManualDeposit/Panel/Utr"))
    app.run("type Main/Menu/ManualDeposit/Panel/Utr 998877665544")
    app.run('type Main/Menu/ManualDeposit/Panel/PhotoPath "' + screenshot_file(work) + '"')
    app.run("press Main/Menu/ManualDeposit/Panel/LoadPath")
    app.until("the screenshot", lambda: app.text("Main/Menu/ManualDeposit/Panel/PhotoStatus")
              == "Photo uploaded Successfully!")
    app.run("press Main/Menu/ManualDeposit/Panel/Submit")
    app.until("the deposit's answer", lambda: app.text("Services/ErrorMessage/Text") == "success")


def operator_decides(base, work, expected, decision, done):
    # A fresh profile each visit: a browser killed a moment ago may still hold
    # the last one's lock.
    browser = Browser(tempfile.mkdtemp(prefix="operator-profile-", dir=work))
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        browser.session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        browser.call("Page.enable")

        def evaluate(expression):
            return browser.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})["result"].get("value")

        def load(action):
            evaluate(action)
            if not browser.wait(lambda m: m.get("method") == "Page.loadEventFired", seconds=60):
                raise Failure("the operator page did not load after " + action)

        browser.send("Page.navigate", {"url": base + "operator"})
        if not browser.wait(lambda m: m.get("method") == "Page.loadEventFired", seconds=60):
            raise Failure("the operator page did not load")
        load("document.querySelector('input[name=password]').value = " + json.dumps(OPERATOR_PASSWORD)
             + "; document.querySelector('form').submit()")
        text = evaluate("document.body.innerText")
        if expected not in text:
            raise Failure(f"the operator page does not list {expected}: {text!r}")
        if evaluate("document.cookie") != "":
            raise Failure("the operator's session is readable by the page's scripts")
        if decision == "approve-deposit":
            shown = evaluate("(() => { const i = document.querySelector('img[alt^=\"screenshot\"]');"
                             " return i && i.complete ? i.naturalWidth : 0; })()")
            if shown != 48:
                raise Failure(f"the screenshot is not shown (width {shown})")
        load("[...document.querySelectorAll('button')].find(b => b.value.startsWith('" + decision + ":')).click()")
        text = evaluate("document.body.innerText")
        if not re.search(done, text):
            raise Failure(f"the decision did not go through: {text!r}")
    finally:
        browser.close()


TABLE = "Games/DragonTiger/"


def win_at_dragon_tiger(server, app):
    """10 chips ten times on Dragon and ten times on Tiger, round after round
    until one side wins (a tie takes both)."""
    app.run("press Main/Menu/GameRow/DragonTiger")
    app.run("press Main/Menu/Game0/Panel/Play")
    for _ in range(3):
        app.until_real("betting", lambda: app.active(TABLE + "Sides/Dragon") and not app.active(TABLE + "Blocker"))
        app.run("press " + TABLE + "ChipBar/Content/ChipButton")
        for side in ("Dragon", "Tiger"):
            for _ in range(10):
                app.run("press " + TABLE + "Sides/" + side)
        app.run("settle")
        for side in ("Dragon", "Tiger"):
            if app.text(TABLE + "Sides/" + side + "/Mine/Amount") != "100":
                raise Failure(f"the server did not take the bets on {side}")
        server.ledger_matches_balances("the bets")
        # The deal comes at second 20 of the round; a tie pays neither side.
        try:
            app.until_real("the payout", lambda: server.balances(PHONE)[1] > 0, 40)
            break
        except Failure:
            continue
    app.run("press " + TABLE + "Back")
    app.run("settle")
    if server.balances(PHONE)[1] < 10000:
        raise Failure(f"no winnings to withdraw: {server.balances(PHONE)}")


def bind_phone(server, app, registered_at):
    # Where the winnings are to be paid: the profile's UPI id and bank.
    app.run("press Main/Menu/Header/Avatar")
    editor = "Main/Profile/Editor/Panel/"
    for field, value in (("Upi", "loop@upi"), ("BankName", "Loop Bank"), ("BankAccount", "123456789012"),
                         ("Ifsc", "SBIN0001234")):
        app.run("type " + editor + field + ' "' + value + '"')
    app.run("press " + editor + "Save")
    app.until("the profile saved", lambda: not app.active("Main/Profile/Editor"))
    if not app.toast():
        raise Failure("the profile was not saved")
    app.run("press Main/Menu/BottomBar/Wallet")
    app.run("press Main/Menu/Wallet/Panel/Withdraw")
    if not app.active("Main/Menu/BindPhone"):
        raise Failure("an unbound phone was not asked to bind first")
    # One code a minute per phone: the registration's went out earlier.
    time.sleep(max(0.0, registered_at + 61 - time.time()))
    app.until("the code button", lambda: app.active("Main/Menu/BindPhone/Panel/GetCode"), 90)
    app.run("type Main/Menu/BindPhone/Panel/Phone " + PHONE)
    app.run("press Main/Menu/BindPhone/Panel/GetCode")
    app.run("settle")
    app.run("type Main/Menu/BindPhone/Panel/Code " + server.code_for(PHONE))
    app.run("type Main/Menu/BindPhone/Panel/Password " + PASSWORD)
    app.run("press Main/Menu/BindPhone/Panel/Bind")
    app.until("the phone bound", lambda: app.toast() == "Phone number bound to this device")


def request_withdrawal(server, app):
    # Started again, the app logs in by itself and learns the binding.
    app.until("the menu", lambda: app.active("Main/Menu/Header/Balance/Amount"))
    app.run("press Main/Menu/BottomBar/Wallet")
    app.run("press Main/Menu/Wallet/Panel/Withdraw")
    app.run("type Main/Menu/Withdraw/Panel/Amount 100")
    app.run("press Main/Menu/Withdraw/Panel/Confirm")
    app.until("the withdrawal's answer",
              lambda: app.toast() == "Withdrawal of 100 chips requested")
    if server.withdrawal_state(PHONE) != "Pending":
        raise Failure("the withdrawal is not waiting for the operator")


def buy_in_browser(app, work):
    app.run("press Main/Menu/BottomBar/Shop")
    app.until("the shop's lists", lambda: app.active("Main/Menu/Shop/Panel/Packs/Pack1"))
    app.run("press Main/Menu/Shop/Panel/Packs/Pack1")  # 500 + 50
    app.run("press Main/Menu/Shop/Panel/Buy")
    app.until("the payment methods", lambda: app.active("Main/Menu/PayMethods/Panel/Methods/Method0"))
    app.run("press Main/Menu/PayMethods/Panel/Methods/Method0")
    opened = app.run("host")["opened"]
    if len(opened) != 1 or "/payments/sandbox?" not in opened[0]:
        raise Failure(f"the gateway page was not opened: {opened}")
    if not app.active("Main/Menu/PaymentWait/Panel/Status"):
        raise Failure("the app does not show that it waits for the payment")

    browser = Browser(os.path.join(work, "profile"))
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        browser.session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        browser.call("Page.enable")
        browser.send("Page.navigate", {"url": opened[0]})
        if not browser.wait(lambda m: m.get("method") == "Page.loadEventFired", seconds=60):
            raise Failure("the gateway page did not load")
        text = browser.call("Runtime.evaluate", {"expression": "document.body.innerText"})["result"]["value"]
        if "550 chips" not in text:
            raise Failure(f"the gateway page does not show the pack: {text!r}")
        browser.call("Runtime.evaluate", {"expression": "document.getElementById('pay').click()"})
        # The page ends by sending the browser to the app's link; it goes nowhere here.
        if not browser.wait(lambda m: m.get("method") in ("Page.frameRequestedNavigation",
                                                           "Page.frameScheduledNavigation")
                            and m["params"]["url"].startswith("tablestakes:")):
            raise Failure("Pay did not end on the return page")
    finally:
        browser.close()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    if not shutil.which("chromium"):
        print("skipped: chromium is not installed (scripts/install-deps installs it)")
        return 77
    work = tempfile.mkdtemp(prefix="money-loop-")
    server = app = None
    try:
        server = Server(sys.argv[1], work)
        app = Drive(sys.argv[2], server.base, work)
        registered_at = time.time()
        register(server, app)
        server.ledger_matches_balances("registration")

        buy_in_browser(app, work)
        wallet = server.balances(PHONE)[0]
        if wallet != 55000:
            raise Failure(f"the notification did not credit the pack: wallet {wallet}")
        server.ledger_matches_balances("the gateway payment")

        # The app learns it by itself (its check every 5 s): no link came back.
        app.run("advance 5.1")
        app.until("550 chips on screen", lambda: app.text("Main/Menu/Header/Balance/Amount") == "550")
        toast = app.text("Services/ErrorMessage/Text")
        if toast != "Payment received: 550 chips credited":
            raise Failure(f"the app's toast reads {toast!r}")
        if app.active("Main/Menu/PaymentWait"):
            raise Failure("the app still waits for the payment")
        links = app.run("host")["links"]
        if links:
            raise Failure(f"a return link reached the app: {links}")
        server.ledger_matches_balances("the app's check")

        deposit_by_hand(app, work)
        server.ledger_matches_balances("the manual deposit")
        if server.balances(PHONE)[0] != 55000:
            raise Failure("a manual deposit was credited before the operator's review")
        operator_decides(server.base, work, "998877665544", "approve-deposit", r"Deposit \d+ credited")
        server.ledger_matches_balances("the operator's approval")
        app.until("650 chips on screen", lambda: app.text("Main/Menu/Header/Balance/Amount") == "650")

        win_at_dragon_tiger(server, app)
        server.ledger_matches_balances("the Dragon Tiger round")
        bind_phone(server, app, registered_at)
        app.stop()
        app = Drive(sys.argv[2], server.base, work)
        request_withdrawal(server, app)
        server.ledger_matches_balances("the withdrawal request")
        operator_decides(server.base, work, "Loop Bank 123456789012", "paid-withdrawal", r"Withdrawal \d+ marked paid")
        if server.withdrawal_state(PHONE) != "Paid":
            raise Failure("the withdrawal was not paid")
        server.ledger_matches_balances("the payout")
        print("ok: registered, bought 550 chips in the browser, shown by the app without the return link; "
              "a manual deposit of 100 approved on the operator page in the browser; a Dragon Tiger win "
              "withdrawn and paid by the operator")
        return 0
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        if app:
            app.stop()
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
