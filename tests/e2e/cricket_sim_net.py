#!/usr/bin/env python3
"""Paid hand-cricket tables end to end on real processes: the backend (ludobrisk-api) and
the room service (ludobrisk-rooms, its hand-cricket tables paced up) on free loopback ports
with their own data folders and a fresh service key, two players signed in with
tools/sign_in, and one cricket-sim process per device at a paid two-seat table.

usage: cricket_sim_net.py CASE --api API --rooms ROOMS --sim CRICKET_SIM --out DIR
  CASE  paid     both play to the end: the same log, each balance moved once by the
                 result (a tie: half the prize each), one history row each
        rejoin   device 1 is killed (SIGKILL) mid-innings and started again within its
                 time-to-live: it takes its seat back and both write the same ball log
        gone     device 1 is killed mid-innings and never returns: it forfeits, the
                 stayer is paid once
Each case ends with `ludobrisk-api audit` clean. Every process is killed on exit.
"""
import argparse
import json
import os
import secrets
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as at  # noqa: E402
from e2e_support import Failure, log  # noqa: E402

PACE = 25  # the service's hand-cricket tables and the devices' loops, times real time
FEE = 10


def sim(o, dev, k, room, extra, out):
    argv = [o.sim, "--kind", "net", "--rooms-url", o.rooms_url, "--room", room, "--device",
            str(k), "--store", dev.store, "--speed", str(PACE), "--seed", "17",
            "--log-dir", os.path.join(out, "logs")] + extra
    err = open(os.path.join(out, "sim-%s-%d.err" % (dev.name, len(at.procs))), "w")
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=err)
    err.close()
    at.procs.append(p)
    return p


def end_line(path):
    with open(path, encoding="utf-8") as f:
        lines = [json.loads(l) for l in f.read().splitlines() if l]
    ends = [l for l in lines if l.get("e") == "end"]
    if len(ends) != 1:
        raise Failure("%s has %d end lines" % (path, len(ends)))
    return ends[0]


def run(case, o):
    out = os.path.abspath(o.out)
    at.fresh_folder(out)
    os.makedirs(os.path.join(out, "logs"), exist_ok=True)
    for name in os.listdir(os.path.join(out, "logs")):
        os.remove(os.path.join(out, "logs", name))
    base_env = {k: v for k, v in os.environ.items()
                if not k.startswith("LB_") and k != "LUDOBRISK_SERVICE_KEY"}
    key = secrets.token_hex(24)
    svc_env = dict(base_env, LUDOBRISK_SERVICE_KEY=key)
    api_data = os.path.join(out, "api")
    os.makedirs(api_data, exist_ok=True)
    at.write_loopback_seed(os.path.join(api_data, "seed.json"))
    api_port = at.Service("api", out).start([o.api, "--data", api_data, "--listen",
                                              "127.0.0.1:0"], svc_env)
    api_url = "http://127.0.0.1:%d/" % api_port
    rooms_port = at.Service("rooms", out).start(
        [o.rooms, "--listen", "127.0.0.1:0", "--api", api_url, "--cricket-pace", str(PACE)],
        svc_env)
    o.rooms_url = "ws://127.0.0.1:%d/" % rooms_port
    log("backend on %d, rooms on %d" % (api_port, rooms_port))

    devices = [at.Device("dev%d" % k, "98766%05d" % (k + 1), out) for k in range(2)]
    for d in devices:
        d.sign_in(api_url, os.path.join(api_data, "sms.log"))
    # Seats are the player ids sorted as text.
    ids = sorted(str(d.player_id) for d in devices)
    seat = {d.name: ids.index(str(d.player_id)) for d in devices}
    room = "cricket-" + case
    ttl = {"paid": 60000, "rejoin": 5000, "gone": 200}[case]
    kill = ["--kill-at", "2"] if case in ("rejoin", "gone") else []
    p0 = sim(o, devices[0], 0, room, ["--fee", str(FEE), "--member-ttl", str(ttl)], out)
    p1 = sim(o, devices[1], 1, room, kill, out)
    if kill:
        p1.wait(timeout=120)
        if p1.returncode != -9:
            raise Failure("device 1 was to be killed; it ended with %d" % p1.returncode)
        log("device 1 killed mid-innings")
        if case == "rejoin":
            time.sleep(1.0)  # a few balls pass while it is away: it chooses none on them
            p1 = sim(o, devices[1], 1, room, ["--resume"], out)
    for k, p in enumerate([p0] if case == "gone" else [p0, p1]):
        p.wait(timeout=120)
        if p.returncode != 0:
            raise Failure("device %d ended with %d" % (k, p.returncode))
    logs = [os.path.join(out, "logs", "device%d.jsonl" % k) for k in range(2)]
    end = end_line(logs[0])
    if case != "gone":
        with open(logs[0], "rb") as a, open(logs[1], "rb") as b:
            if a.read() != b.read():
                raise Failure("the devices' logs differ")
        log("both devices wrote the same log")
    if case == "gone":
        if end["why"] != "forfeit" or end["winner"] != seat["dev0"]:
            raise Failure("the stayer's log ends " + json.dumps(end))
        log("the leaver forfeited")
    elif end["why"] != "innings":
        raise Failure("the game did not end by its innings: " + json.dumps(end))

    prize = 2 * FEE - 2 * FEE * at.COMMISSION_PERCENT // 100
    expected = {}
    for d in devices:
        if end["winner"] < 0:
            expected[d.name] = at.START - FEE + prize // 2
        elif end["winner"] == seat[d.name]:
            expected[d.name] = at.START - FEE + prize
        else:
            expected[d.name] = at.START - FEE
    db = os.path.join(api_data, "api.sqlite3")

    def settled():
        return all(at.backend_balance(api_url, d) == expected[d.name] and
                   len(at.history_rows(db, d)) == 1 for d in devices)
    try:
        at.wait_for("settlement", settled, 20)
    except Failure:
        raise Failure("balances %s, history %s; expected %s" % (
            {d.name: at.backend_balance(api_url, d) for d in devices},
            {d.name: at.history_rows(db, d) for d in devices}, expected))
    paid = at.prize_movements(db)
    if len(paid) != (2 if end["winner"] < 0 else 1):
        raise Failure("prize movements: %s" % paid)
    log("balances %s, one history row each, the prize paid once" % json.dumps(expected))
    at.audit_ledger(o.api, api_data, svc_env)


def main():
    p = argparse.ArgumentParser(description="paid hand-cricket tables on real processes")
    p.add_argument("case", choices=["paid", "rejoin", "gone"])
    p.add_argument("--api", required=True)
    p.add_argument("--rooms", required=True)
    p.add_argument("--sim", required=True)
    p.add_argument("--out", required=True)
    o = p.parse_args()
    return at.run_case(run, o.case, o, errors=(subprocess.TimeoutExpired,))


if __name__ == "__main__":
    sys.exit(main())
