#!/usr/bin/env python3
"""kill -9 of one instance of scripts/cluster under load.

Three gameserver instances on one PostgreSQL behind HAProxy. Clients move chips
to and from the safe with an Idempotency-Key each, repeating a move whose
answer did not come until one does, while Dragon Tiger bets wait in a round.
The instance running the round runners is killed with SIGKILL. Then: every
acknowledged move is in the balance exactly once and the ledger adds up to it;
the balancer answers again from the others within 2 s; the runners' locks are
taken over and the round's bets are settled once. Before the kill, two players
whose room connections go through the balancer sit at one table.

Usage: cluster_failover.py GAMESERVER [--figure]   (--figure prints failover_ms)
Skipped (exit 77) where PostgreSQL or HAProxy is not installed.
"""

import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
LOGIN = "Basic Y2xpZW50OmRldnBhc3M="  # the development login credential
KILL_TO_ANSWER_LIMIT_S = 2.0


def skip(reason):
    print("cluster failover skipped: " + reason)
    sys.exit(77)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cluster:
    def __init__(self, binary, count):
        # Ports are found free, then taken by the instances a moment later:
        # another program may take one in between, and then the start is
        # tried again on other ports.
        for attempt in range(3):
            if self._start(binary, count):
                break
            busy = "Address already in use" in open(self.log.name).read()
            if not busy or attempt == 2:
                self.log.flush()
                print(open(self.log.name).read())
                self.stop()
                raise SystemExit("the cluster did not start")
            self.stop()

    def _start(self, binary, count):
        self.work = tempfile.mkdtemp(prefix="cluster-failover-")
        self.ready = os.path.join(self.work, "ready")
        self.front = free_port()
        # Instances take the ports after the balancer's: find a run of free ones.
        while not all(self._free(self.front + i) for i in range(1, count + 1)):
            self.front = free_port()
        env = dict(os.environ, GAMESERVER=binary, CLUSTER_PORT=str(self.front), CLUSTER_READY_FILE=self.ready)
        self.log = open(os.path.join(self.work, "cluster.log"), "w")
        self.process = subprocess.Popen([os.path.join(ROOT, "scripts", "cluster"), str(count), "--dev"],
                                        env=env, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 90
        while not os.path.exists(self.ready) or not open(self.ready).read().strip():
            if self.process.poll() is not None or time.time() > deadline:
                self.log.flush()
                return False
            time.sleep(0.2)
        self.folder = open(self.ready).read().strip()
        self.base = "http://127.0.0.1:%d/" % self.front
        return True

    @staticmethod
    def _free(port):
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return True
            except OSError:
                return False

    def sql(self, query):
        command = ["psql", "-h", self.folder, "-U", "postgres", "-d", "gameserver", "-Atc", query]
        psql = sorted(glob.glob("/usr/lib/postgresql/*/bin/psql"))
        if psql:
            command[0] = psql[-1]
        if os.getuid() == 0:
            command = ["runuser", "-u", "postgres", "--"] + command
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip()

    def instance_pid(self, index):
        return int(open(os.path.join(self.folder, "instance-%d" % index, "pid")).read())

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)


def lock_key(name):
    """The server's advisory lock key of a job (FNV-1a, 64 bits)."""
    value = 1469598103934665603
    for byte in name.encode():
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return value


class Socket:
    """A bare WebSocket client: the upgrade, masked text frames out, frames in."""

    def __init__(self, port, path, bearer):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                           "Authorization: %s\r\n\r\n" % (path, bearer)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise OSError("the upgrade was not answered")
            head += chunk
        if not head.startswith(b"HTTP/1.1 101"):
            raise OSError("the upgrade was refused: %r" % head[:80])

    def send(self, message):
        payload = json.dumps(message).encode()
        mask = os.urandom(4)
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        else:
            header += bytes([0x80 | 126]) + len(payload).to_bytes(2, "big")
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def _exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise OSError("the connection closed")
            data += chunk
        return data

    def receive(self):
        """The next text message as JSON (pings and other frames are passed over)."""
        while True:
            first, second = self._exactly(2)
            length = second & 0x7F
            if length == 126:
                length = int.from_bytes(self._exactly(2), "big")
            elif length == 127:
                length = int.from_bytes(self._exactly(8), "big")
            payload = self._exactly(length)
            if first & 0x0F == 0x1:
                return json.loads(payload)

    def wait_for(self, op, seconds=5):
        deadline = time.time() + seconds
        while time.time() < deadline:
            message = self.receive()
            if message.get("op") == op:
                return message
        return None

    def close(self):
        self.sock.close()


def one_table(cluster, bearers, failures):
    """Two players' lobby connections through the balancer meet at one table."""
    sockets = []
    try:
        for bearer in bearers:
            sockets.append(Socket(cluster.front, "socket", bearer))
            # Messages before the token is checked are not read.
            if not sockets[-1].wait_for("connected"):
                failures.append("a room connection was not let in")
                return
            sockets[-1].send({"op": "lobby"})
            if not sockets[-1].wait_for("lobby"):
                failures.append("a room connection did not reach the lobby")
                return
        sockets[0].send({"op": "join", "room": "Table_1", "max": 2, "broadcastProps": True, "props": {}})
        if not sockets[0].wait_for("joined"):
            failures.append("the first player did not sit down")
            return
        sockets[1].send({"op": "join", "room": "Table_1", "max": 2, "broadcastProps": True, "props": {}})
        joined = sockets[1].wait_for("joined")
        if not joined or len(joined.get("players", [])) != 2:
            failures.append("the second player is not at the first one's table: %s" % joined)
        if not sockets[0].wait_for("entered"):
            failures.append("the first player did not hear the second sit down")
    except (OSError, ValueError) as error:
        failures.append("room connection through the balancer: %s" % error)
    finally:
        for s in sockets:
            s.close()


def post(base, path, fields, auth, key=None, timeout=5):
    body = "&".join("%s=%s" % (k, v) for k, v in fields.items()).encode()
    request = urllib.request.Request(base + path, data=body, method="POST")
    request.add_header("Content-Type", "application/x-www-form-urlencoded")
    request.add_header("Authorization", auth)
    if key:
        request.add_header("Idempotency-Key", key)
    try:
        with urllib.request.urlopen(request, timeout=timeout) as reply:
            return reply.status, json.loads(reply.read() or b"{}")
    except urllib.error.HTTPError as error:
        return error.code, {}
    except (OSError, ValueError):
        return 0, {}


def main():
    if len(sys.argv) < 2:
        raise SystemExit("usage: cluster_failover.py GAMESERVER [--figure]")
    if not shutil.which("haproxy"):
        skip("haproxy is not installed (scripts/install-deps haproxy)")
    if not glob.glob("/usr/lib/postgresql/*/bin/initdb"):
        skip("PostgreSQL is not installed (scripts/install-deps)")
    cluster = Cluster(sys.argv[1], 3)
    failures = []
    failover_ms = None
    try:
        failover_ms = run(cluster, failures)
    finally:
        if failures or failover_ms is None:
            # The instances' and the balancer's own lines say why.
            cluster.log.flush()
            lines = open(cluster.log.name).read().splitlines()
            print("\n".join(["cluster.log (last 80 lines):"] + lines[-80:]))
        cluster.stop()
    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        return 1
    print("cluster failover: passed (first answer %d ms after the kill)" % failover_ms)
    if "--figure" in sys.argv:
        print("figure: failover_ms %d ms" % failover_ms)
    return 0


def run(cluster, failures):
    status, login = post(cluster.base, "auth/login", {"phone": "9000000001", "password": "demo1234"}, LOGIN)
    if status != 200 or not login.get("token"):
        failures.append("no login through the balancer: %s %s" % (status, login))
        return 0
    auth = "Bearer " + login["token"]
    player = login["data"]["id"]

    # A second player (the demo player's password), for the table.
    cluster.sql("INSERT INTO users(phone, name, password_hash, invite_code, created_at) SELECT '9000000077', "
                "'Second', password_hash, 'SECOND77', created_at FROM users WHERE phone = '9000000001'")
    status, second = post(cluster.base, "auth/login", {"phone": "9000000077", "password": "demo1234"}, LOGIN)
    if not second.get("token"):
        failures.append("the second player did not log in: %s %s" % (status, second))
    else:
        one_table(cluster, [auth, "Bearer " + second["token"]], failures)

    # Bets waiting in the current round (its betting window comes within 30 s).
    bets = 0
    deadline = time.time() + 35
    while bets < 3 and time.time() < deadline:
        status, reply = post(cluster.base, "dragon_tiger/place_bet",
                             {"userid": player, "card": "Dragon", "amount": "1"}, auth)
        if reply.get("status") == "success":
            bets += 1
        else:
            time.sleep(0.5)
    if bets == 0:
        failures.append("no bet was taken")
    start_freeze = int(cluster.sql("SELECT freeze_wallet FROM users WHERE id = %s" % player))

    stop = threading.Event()
    lock = threading.Lock()
    acknowledged = []  # signed hundredths to the safe
    answers = []  # (time, ok)

    def client(n):
        to_safe = n % 2 == 0
        while not stop.is_set():
            key = uuid.uuid4().hex
            path = "Wallet/wallet_to_freeze" if to_safe else "Wallet/freeze_to_wallet"
            while True:
                status, reply = post(cluster.base, path, {"userid": player, "amount": "1"}, auth, key)
                now = time.time()
                ok = status == 200 and "status" in reply
                with lock:
                    answers.append((now, ok))
                if ok:
                    if reply["status"] == "success":
                        with lock:
                            acknowledged.append(100 if to_safe else -100)
                    break
                time.sleep(0.05)  # the same key again until it is answered
            to_safe = not to_safe

    threads = [threading.Thread(target=client, args=(n,)) for n in range(8)]
    for thread in threads:
        thread.start()
    time.sleep(2)

    # The instance running Dragon Tiger's rounds (instances starting together
    # share the runners out).
    key = lock_key("rounds:dragon_tiger")
    runner = cluster.sql("SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                         "WHERE l.locktype = 'advisory' AND l.granted AND l.classid::bigint = %d "
                         "AND l.objid::bigint = %d" % ((key >> 32) & 0xFFFFFFFF, key & 0xFFFFFFFF))
    if not runner.startswith("gs") or "\n" in runner:
        failures.append("no one instance runs Dragon Tiger's rounds: %r" % runner)
        return 0
    victim = int(runner[2:])
    killed_at = time.time()
    os.kill(cluster.instance_pid(victim), signal.SIGKILL)

    # The runners' locks come back on the others.
    taken_over = None
    while time.time() - killed_at < 5:
        holders = cluster.sql("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                              "WHERE l.locktype = 'advisory' AND l.granted AND a.application_name <> '%s'" % runner)
        if holders == "4":
            taken_over = time.time() - killed_at
            break
        time.sleep(0.1)
    time.sleep(4)
    stop.set()
    for thread in threads:
        thread.join()

    if taken_over is None or taken_over > KILL_TO_ANSWER_LIMIT_S + 1:
        failures.append("the runners were not taken over within 3 s (%s)" % taken_over)
    after = sorted(t for t, ok in answers if ok and t > killed_at)
    failed_after = [t for t, ok in answers if not ok and t > killed_at]
    failover_ms = int((after[0] - killed_at) * 1000) if after else 10_000
    if failover_ms > KILL_TO_ANSWER_LIMIT_S * 1000:
        failures.append("first answer %d ms after the kill" % failover_ms)
    if failed_after and max(failed_after) - killed_at > KILL_TO_ANSWER_LIMIT_S:
        failures.append("requests still failed %.1f s after the kill" % (max(failed_after) - killed_at))

    freeze = int(cluster.sql("SELECT freeze_wallet FROM users WHERE id = %s" % player))
    if freeze != start_freeze + sum(acknowledged):
        failures.append("the safe holds %d, the acknowledged moves make %d" % (freeze, start_freeze + sum(acknowledged)))
    for account in ("wallet", "winning_wallet", "bonus", "freeze_wallet"):
        mismatch = cluster.sql("SELECT u.%s - COALESCE((SELECT SUM(delta) FROM ledger l WHERE l.user_id = u.id AND "
                               "l.account = '%s'), 0) FROM users u WHERE u.id = %s" % (account, account, player))
        if mismatch != "0":
            failures.append("the ledger misses %s of %s" % (mismatch, account))

    # The round with the bets settles once, on a surviving instance.
    round_id = cluster.sql("SELECT MAX(round_id) FROM game_bets WHERE user_id = %s AND game = 'dragon_tiger'" % player)
    if round_id:
        deadline = time.time() + 40
        while time.time() < deadline and cluster.sql(
                "SELECT COUNT(*) FROM game_bets WHERE state = 'open' AND round_id = %s" % round_id) != "0":
            time.sleep(0.5)
        if cluster.sql("SELECT COUNT(*) FROM game_bets WHERE state = 'open' AND round_id = %s" % round_id) != "0":
            failures.append("the round's bets were not settled after the kill")
        twice = cluster.sql("SELECT COUNT(*) FROM (SELECT bet_id FROM ledger WHERE bet_id IS NOT NULL AND delta > 0 "
                            "GROUP BY bet_id HAVING COUNT(*) > 1) AS twice")
        if twice != "0":
            failures.append("%s bets were paid twice" % twice)
        settled = cluster.sql("SELECT COUNT(*) FROM game_rounds WHERE game = 'dragon_tiger' AND round_id = %s "
                              "AND settled_at IS NOT NULL" % round_id)
        if settled != "1":
            failures.append("the round was not marked settled")
    print("cluster failover: killed %s; %d acknowledged moves, %d failed answers after the kill, runners back "
          "after %s s" % (runner, len(acknowledged), len(failed_after), taken_over))
    return failover_ms


if __name__ == "__main__":
    sys.exit(main())
