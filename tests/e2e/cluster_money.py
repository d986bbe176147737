#!/usr/bin/env python3
"""Paid tables on a cluster of real processes (scripts/run_cluster.sh --no-app: PostgreSQL,
Redis, two API nodes, two room nodes, nginx as the one address), with players signed in
through tools/sign_in and one cricket-sim process per device (the hand-cricket tables
paced up), each device starting on a room node of its own.

usage: cluster_money.py CASE --api API --rooms ROOMS --sim CRICKET_SIM --out DIR
  CASE  meet       a table by its private code, then one by random matchmaking, the two
                   devices on different nodes (one sent to the other's): both settled,
                   balances right
        api-kill   an API node is killed (SIGKILL) mid-game: the table settles once through
                   the other; the room service's open and record sent again with their keys
                   move nothing
        rooms-kill two tables, one on each room node; the first node is killed (SIGKILL)
                   mid-game: its table is voided and both stakes refunded once by the
                   backend's sweep, the other table plays on and settles
Each case ends with `ludobrisk-api audit` clean. Needs four cores: exits 77 (skipped) on
fewer, or without Redis, nginx or PostgreSQL.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as at  # noqa: E402
from e2e_support import Failure, log  # noqa: E402

PACE = 25  # the service's hand-cricket tables and the devices' loops, times real time
FEE = 10
PRIZE = 2 * FEE - 2 * FEE * at.COMMISSION_PERCENT // 100
VOID_S = 20  # a session unrenewed this long is void (the sweep runs every 15 s)
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PGBIN = "/usr/lib/postgresql/15/bin"


class Cluster:
    def __init__(self, o, out):
        self.ready = os.path.join(out, "ready")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("LB_") and k != "LUDOBRISK_SERVICE_KEY"}
        env.update(LB_RUN_BUILD="0", LB_RUN_API=o.api, LB_RUN_ROOMS=o.rooms,
                   LB_CLUSTER_READY=self.ready, XDG_DATA_HOME=os.path.join(out, "xdg"),
                   LB_CLUSTER_ROOMS_ARGS="--cricket-pace %d" % PACE,
                   LB_CLUSTER_API_SETTINGS=json.dumps({"session_void_seconds": VOID_S}))
        self.env = env
        self.out = open(os.path.join(out, "cluster.out"), "w")
        self.proc = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "run_cluster.sh"),
                                      "--no-app"], stdout=self.out, stderr=subprocess.STDOUT,
                                     env=env, start_new_session=True)
        at.cleanups.append(self.stop)
        at.wait_for("the cluster", lambda: os.path.exists(self.ready), 60,
                    alive=[("run_cluster.sh", self.proc)])
        with open(self.ready, encoding="utf-8") as f:
            self.v = dict(l.rstrip("\n").split("=", 1) for l in f if "=" in l)
        self.base = self.v["BASE"]
        self.rooms = self.v["ROOMS"]
        self.work = self.v["WORK"]

    def pid(self, name):
        return int(self.v[name].split()[0])

    def port(self, name):
        return int(self.v[name].split()[1])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)  # run_cluster.sh stops what it started
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)

    def sql(self, query):
        r = subprocess.run([os.path.join(PGBIN, "psql"), self.v["DATABASE"], "-Atc", query],
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            raise Failure("psql: " + r.stderr)
        return [l.split("|") for l in r.stdout.splitlines() if l]

    def audit(self, api):
        r = subprocess.run([api, "audit", "--database", self.v["DATABASE"]],
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise Failure("ledger audit: " + r.stdout + r.stderr)
        log("ledger audit sound")

    def rooms_log(self):
        text = ""
        for name in sorted(os.listdir(self.work)):
            if name.startswith("rooms") and name.endswith(".log"):
                with open(os.path.join(self.work, name), encoding="utf-8",
                          errors="replace") as f:
                    text += f.read()
        return text


def sim(o, cluster, dev, k, node, room, extra, out):
    argv = [o.sim, "--kind", "net", "--rooms-url", cluster.rooms + "/" + node, "--room", room,
            "--device", str(k), "--store", dev.store, "--speed", str(PACE), "--seed", "17",
            "--fee", str(FEE), "--log-dir", os.path.join(out, room)] + extra
    os.makedirs(os.path.join(out, room), exist_ok=True)
    err = open(os.path.join(out, "sim-%s-%s.err" % (room, dev.name)), "w")
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=err)
    err.close()
    at.procs.append(p)
    return p


def play(o, cluster, players, room, nodes, extra, out):
    """Starts the table's two devices (device k on room node nodes[k])."""
    return [sim(o, cluster, players[k], k, nodes[k], room, extra, out) for k in range(2)]


def finish(procs, room, out):
    for k, p in enumerate(procs):
        p.wait(timeout=180)
        if p.returncode != 0:
            with open(os.path.join(out, "sim-%s-dev%d.err" % (room, k)), errors="replace") as f:
                raise Failure("%s: device %d ended with %d: %s" % (room, k, p.returncode,
                                                                   f.read()[-500:]))
    logs = [os.path.join(out, room, "device%d.jsonl" % k) for k in range(2)]
    with open(logs[0], "rb") as a, open(logs[1], "rb") as b:
        if a.read() != b.read():
            raise Failure(room + ": the devices' logs differ")
    with open(logs[0], encoding="utf-8") as f:
        ends = [json.loads(l) for l in f if '"e":"end"' in l]
    if len(ends) != 1 or ends[0]["why"] != "innings":
        raise Failure(room + ": the game did not end by its innings: " + str(ends))
    return ends[0]


def moved(players, end):
    """Each player's balance change from one settled table (seats: ids sorted as text)."""
    ids = sorted(str(d.player_id) for d in players)
    change = {}
    for d in players:
        seat = ids.index(str(d.player_id))
        if end["winner"] < 0:
            change[d.name] = -FEE + PRIZE // 2
        else:
            change[d.name] = -FEE + (PRIZE if end["winner"] == seat else 0)
    return change


def expect_balances(cluster, players, expected, what, limit_s=20):
    def right():
        return all(at.backend_balance(cluster.base, d) == expected[d.name] for d in players)
    try:
        at.wait_for(what, right, limit_s)
    except Failure:
        raise Failure("%s: balances %s, expected %s" % (
            what, {d.name: at.backend_balance(cluster.base, d) for d in players}, expected))
    log("%s: balances %s" % (what, json.dumps(expected)))


def sessions(cluster, room):
    return cluster.sql("SELECT id, state, open_key FROM game_sessions WHERE room = '%s'" % room)


def movements(cluster, like):
    return cluster.sql("SELECT op_key, amount FROM movements WHERE op_key LIKE '%s'" % like)


def service_post(cluster, path, fields):
    req = urllib.request.Request(cluster.base + path, method="POST",
                                 data=urllib.parse.urlencode(fields).encode())
    req.add_header("X-Service-Key", cluster.v["SERVICE_KEY"])
    req.add_header("Content-Type", "application/x-www-form-urlencoded")
    try:
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.status, json.loads(r.read().decode() or "{}")
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read().decode() or "{}")


def case_meet(o, cluster, players, out):
    expected = {d.name: at.START for d in players}
    # By the private code: device 0's table on r1, device 1 asks r2 for it by name.
    end = finish(play(o, cluster, players, "code-table", ["r1", "r2"], [], out), "code-table",
                 out)
    for name, change in moved(players, end).items():
        expected[name] += change
    expect_balances(cluster, players, expected, "the private table settled")
    # By random matchmaking: device 0's open table on r2, device 1 matched from r1.
    end = finish(play(o, cluster, players, "random-table", ["r2", "r1"], ["--random"], out),
                 "random-table", out)
    for name, change in moved(players, end).items():
        expected[name] += change
    expect_balances(cluster, players, expected, "the random table settled")
    crossed = cluster.rooms_log().count("sent to node")
    if crossed < 2:
        raise Failure("%d devices were sent to another node; both tables need one" % crossed)
    if len(movements(cluster, "prize:%")) + len(movements(cluster, "tie:%")) < 2:
        raise Failure("no prize movement for both tables")


def case_api_kill(o, cluster, players, out):
    room = "api-kill-table"
    procs = play(o, cluster, players, room, ["r1", "r2"], [], out)
    at.wait_for("the session open", lambda: sessions(cluster, room), 30)
    time.sleep(1.0)  # a few balls in
    os.kill(cluster.pid("API1"), signal.SIGKILL)
    log("API node 1 killed mid-game")
    end = finish(procs, room, out)
    expected = {d.name: at.START + c for d, c in zip(players, moved(players, end).values())}
    expect_balances(cluster, players, expected, "settled through API node 2")
    (gs, state, key), = sessions(cluster, room)
    if state != "settled":
        raise Failure("the session is " + state)
    # The room service's open and record sent again (a retry after a lost answer): the
    # same keys answer what they did and move nothing.
    ids = sorted(str(d.player_id) for d in players)
    status, a = service_post(cluster, "svc/session/open", {
        "key": key, "room": room, "seats": ",".join(ids), "stake": FEE, "kind": "private",
        "ref": "", "game": "cricket"})
    if status != 200 or str(a.get("gs")) != gs:
        raise Failure("the open sent again: %d %s" % (status, a))
    # The stored record: places "|" points "|" seed, and "|tie" after a tie.
    parts = cluster.sql("SELECT record FROM game_sessions WHERE id = %s" % gs)[0]
    tie = parts[-1] == "tie"
    parts = parts[:-1] if tie else parts
    status, a = service_post(cluster, "svc/session/record", {
        "gs": gs, "places": parts[0], "points": parts[1], "seed": "|".join(parts[2:]),
        "tie": "1" if tie else ""})
    if status != 200 or a.get("status") != "already_settled":
        raise Failure("the record sent again: %d %s" % (status, a))
    expect_balances(cluster, players, expected, "after the repeats")
    paid = movements(cluster, "prize:%") + movements(cluster, "tie:%")
    if len(paid) != (2 if end["winner"] < 0 else 1):
        raise Failure("prize movements: %s" % paid)


def case_rooms_kill(o, cluster, players, out):
    lost, kept = "lost-table", "kept-table"
    # Both tables' players on the node of their table (pairs of their own).
    a = play(o, cluster, players[:2], lost, ["r1", "r1"], [], out)
    b = play(o, cluster, players[2:], kept, ["r2", "r2"], [], out)
    at.wait_for("both sessions open",
                lambda: sessions(cluster, lost) and sessions(cluster, kept), 30)
    expected = {d.name: at.START - FEE for d in players}
    expect_balances(cluster, players, expected, "both tables charged")
    os.kill(cluster.pid("ROOMS1"), signal.SIGKILL)
    log("room node r1 killed mid-game")
    # Its devices see the room lost; how they end is theirs (they are ended on exit).
    end = finish(b, kept, out)
    for name, change in moved(players[2:], end).items():
        expected[name] = at.START + change
    expect_balances(cluster, players[2:], expected, "the other node's table settled")
    for d in players[:2]:
        expected[d.name] = at.START
    expect_balances(cluster, players, expected, "the lost table refunded", VOID_S + 40)
    (gs, state, _), = sessions(cluster, lost)
    if state != "void":
        raise Failure("the lost table's session is " + state)
    # Each stake back once, part by part, to where it came from.
    refunds = movements(cluster, "back:stake:%s:%%" % gs)
    if sum(int(r[1]) for r in refunds) != 2 * FEE or len(movements(cluster, "back:%")) != len(refunds):
        raise Failure("refunds: %s" % refunds)
    if len(movements(cluster, "prize:%")) + len(movements(cluster, "tie:%")) > 2:
        raise Failure("more than one table paid")


def run(case, o):
    out = os.path.abspath(o.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cluster = Cluster(o, out)
    log("cluster at %s" % cluster.base)
    # Signed in straight at API node 1 (its sandbox SMS log holds the codes); the database
    # is every node's.
    api1 = "http://127.0.0.1:%d/" % cluster.port("API1")
    sms = os.path.join(cluster.work, "api1", "sms.log")
    count = 4 if case == "rooms-kill" else 2
    players = [at.Device("dev%d" % k, "98767%05d" % (k + 1), out) for k in range(count)]
    for d in players:
        d.sign_in(api1, sms)
    expect_balances(cluster, players, {d.name: at.START for d in players}, "signed in")
    {"meet": case_meet, "api-kill": case_api_kill, "rooms-kill": case_rooms_kill}[case](
        o, cluster, players, out)
    cluster.audit(o.api)


def main():
    p = argparse.ArgumentParser(description="paid tables on a cluster of real processes")
    p.add_argument("case", choices=["meet", "api-kill", "rooms-kill"])
    p.add_argument("--api", required=True)
    p.add_argument("--rooms", required=True)
    p.add_argument("--sim", required=True)
    p.add_argument("--out", required=True)
    o = p.parse_args()
    o.api, o.rooms, o.sim = (os.path.abspath(x) for x in (o.api, o.rooms, o.sim))
    cores = len(os.sched_getaffinity(0))
    if cores < 4:
        print("cluster_money: %d cores, the cluster cases need 4: skipped" % cores)
        return 77
    for tool in ("redis-server", "nginx", os.path.join(PGBIN, "postgres")):
        if not shutil.which(tool):
            print("cluster_money: %s missing: skipped" % tool)
            return 77
    try:
        run(o.case, o)
    except (Failure, at.sign_in.SignInError, urllib.error.URLError, OSError, ValueError,
            subprocess.TimeoutExpired) as e:
        print("e2e: FAILED: " + str(e), file=sys.stderr)
        return 1
    finally:
        at.kill_all()
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
