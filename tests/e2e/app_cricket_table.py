#!/usr/bin/env python3
"""A paid hand-cricket game end to end on real processes, as app_table.py plays Ludo: the
backend, the room service and two headless apps (signed in over HTTP), each driven from
its splash through Home's cricket panel: the first head-to-head table, "Play"; LB_AUTOPLAY=1
taps their numbers; the result window's "Home"; Home's balance.

usage: app_cricket_table.py CASE --api API --rooms ROOMS --app APP --out DIR
  CASE  two            two apps at the first paid head-to-head table: both agree on the
                       result; balances, one history row each, the prize paid once (a tie:
                       half each)
        client-rejoin  one app is killed mid-innings and started again on the same device
                       store: it goes back into its seat and both end with the same totals
        gone           one app is killed mid-innings and never returns: the other wins by
                       forfeit once the seat's time-to-live is over, paid once
Every process is killed on exit; the whole run is bounded in time.
"""
import argparse
import json
import os
import secrets
import signal
import sys
import time

import e2e_support as t
from e2e_support import Failure, log, wait_for

STAKE = 10  # the first head-to-head table of the shipped seed
PRIZE = 18  # its prize
GAME_LIMIT_S = 600  # one whole game, real seconds (about four minutes at the real pace)
SEAT_TTL_S = 120  # a member's time-to-live
MID_INNINGS_S = 8  # real seconds into the game: the toss and the first ball (a game may end
# in two balls, both out at once, about 20 s in)

TO_TABLE = ["--tap", "NoticeClose", "--tap", "HandCricketButton", "--wait", "CricketRow0",
            "--tap", "CricketRow0/Fee", "--tap", "CricketConfirmPlay",
            "--wait", "ResultWindow", "--pause", "2", "--tap", "ResultHomeButton",
            "--wait", "Coins"]
BACK_TO_TABLE = ["--wait", "ResultWindow", "--pause", "2", "--tap", "ResultHomeButton",
                 "--wait", "Coins"]


def run(case, o):
    out = os.path.abspath(o.out)
    t.fresh_folder(out)
    base_env = {k: v for k, v in os.environ.items()
                if not k.startswith("LB_") and k != "LUDOBRISK_SERVICE_KEY"}
    key = secrets.token_hex(24)
    svc_env = dict(base_env, LUDOBRISK_SERVICE_KEY=key)
    api_data = os.path.join(out, "api")
    os.makedirs(api_data, exist_ok=True)
    t.write_loopback_seed(os.path.join(api_data, "seed.json"))
    api = t.Service("api", out)
    api_port = api.start([o.api, "--data", api_data, "--listen", "127.0.0.1:0"], svc_env)
    rooms = t.Service("rooms", out)
    rooms_port = rooms.start([o.rooms, "--listen", "127.0.0.1:0", "--api",
                              "http://127.0.0.1:%d/" % api_port], svc_env)
    api_url = "http://127.0.0.1:%d/" % api_port
    log("backend on %d, rooms on %d" % (api_port, rooms_port))

    devices = [t.Device("dev%d" % k, "98765%05d" % (k + 1), out) for k in range(2)]
    for d in devices:
        d.sign_in(api_url, os.path.join(api_data, "sms.log"))
    app_env = dict(base_env, LB_BASE_URL=api_url, LB_ROOMS_URL="ws://127.0.0.1:%d/" % rooms_port,
                   LB_AUTOPLAY="1", SDL_AUDIODRIVER="dummy", LB_LOG="all")
    a, b = devices
    # The first device makes the room; the second starts once it is there.
    a.start(o.app, app_env, TO_TABLE)
    wait_for(a.name + " in a room", lambda: a.report.find("room") and any(
        l.get("members", 0) >= 1 for l in a.report.lines() if "room" in l), 60, a.alive())
    b.start(o.app, app_env, TO_TABLE)
    both = a.alive() + b.alive()
    for d in devices:
        wait_for(d.name + " in the game",
                 lambda d=d: any(l.get("scene") == "HandCricket" for l in d.report.lines()),
                 90, both)
    if any(l.get("scene") == "MenuScene" for d in devices for l in d.report.lines()):
        raise Failure("a cricket table went through the Ludo menu")
    log("the game runs")

    db = os.path.join(api_data, "api.sqlite3")
    if case in ("client-rejoin", "gone"):
        # Mid-innings: a few balls after the toss, long before the end.
        end = time.time() + MID_INNINGS_S
        wait_for("a few balls", lambda: time.time() >= end, MID_INNINGS_S + 10, both)
        if any(d.report.find("result") for d in devices):
            raise Failure("the game ended before the kill: nothing was tested")
        a.proc.kill()
        a.proc.wait(timeout=10)
        log(a.name + " killed mid-innings")
    if case == "gone":
        res = wait_for("the result at " + b.name, lambda: b.report.find("result"),
                       SEAT_TTL_S + GAME_LIMIT_S, b.alive())["result"]
        if res["outcome"] != "won":
            raise Failure("the gone seat's opponent did not win: " + json.dumps(res))
        wait_for(b.name + " home balance", lambda: b.report.find("balance", after="result"), 120,
                 b.alive())
        for d, want in ((a, t.START - STAKE), (b, t.START - STAKE + PRIZE)):
            got = t.backend_balance(api_url, d)
            if got != want or len(t.history_rows(db, d)) != 1:
                raise Failure("%s: balance %d, history %s" % (d.name, got, t.history_rows(db, d)))
        if len(t.prize_movements(db)) != 1:
            raise Failure("prize movements: %s" % t.prize_movements(db))
        log("gone case passed")
        return
    if case == "client-rejoin":
        a.start(o.app, app_env, BACK_TO_TABLE)
        wait_for(a.name + " back at its table",
                 lambda: any(l.get("scene") == "HandCricket" for l in a.report.lines()), 60,
                 a.alive())
        both = a.alive() + b.alive()

    results = {}
    for d in devices:
        results[d.name] = wait_for("the result at " + d.name, lambda d=d: d.report.find("result"),
                                   GAME_LIMIT_S, d.alive())["result"]
    log("results: " + json.dumps(results))
    ra, rb = results[a.name], results[b.name]
    if (ra["mine"], ra["theirs"]) != (rb["theirs"], rb["mine"]):
        raise Failure("the devices disagree: " + json.dumps(results))
    outcomes = {ra["outcome"], rb["outcome"]}
    if outcomes not in ({"won", "lost"}, {"tie"}):
        raise Failure("outcomes: " + json.dumps(results))
    if outcomes == {"tie"}:
        expected = {d.name: t.START - STAKE + PRIZE // 2 for d in devices}
    else:
        expected = {d.name: t.START - STAKE + (PRIZE if results[d.name]["outcome"] == "won" else 0)
                    for d in devices}
    for d in devices:
        bal = wait_for(d.name + " home balance", lambda d=d: d.report.find("balance", after="result"),
                       120, d.alive())
        if bal["balance"] != expected[d.name]:
            raise Failure("%s's Home shows %s, not %d" % (d.name, bal["shown"], expected[d.name]))
    for d in devices:
        got = t.backend_balance(api_url, d)
        rows = t.history_rows(db, d)
        if got != expected[d.name] or len(rows) != 1 or rows[0][1] != STAKE:
            raise Failure("%s: balance %d, history %s" % (d.name, got, rows))
    payouts = t.prize_movements(db)
    if sum(p[2] for p in payouts) != (PRIZE // 2 * 2 if outcomes == {"tie"} else PRIZE):
        raise Failure("prize movements: %s" % payouts)
    log("balances, history rows and the prize agree")
    for d in devices:
        d.proc.terminate()
    api.proc.terminate()
    api.proc.wait(timeout=10)
    t.audit_ledger(o.api, api_data, svc_env)


def main():
    p = argparse.ArgumentParser(description="a paid hand-cricket game on real processes")
    p.add_argument("case", choices=["two", "client-rejoin", "gone"])
    p.add_argument("--api", required=True)
    p.add_argument("--rooms", required=True)
    p.add_argument("--app", required=True)
    p.add_argument("--out", required=True)
    o = p.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    return t.run_case(run, o.case, o)


if __name__ == "__main__":
    sys.exit(main())
