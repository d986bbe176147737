#!/usr/bin/env python3
"""One typical game, end to end, on real processes: the backend (ludobrisk-api), the
room service (ludobrisk-rooms) and headless app processes (ludobrisk), each service
on its own free loopback port and data folder with a fresh service key.

Each app is signed in over HTTP (tools/sign_in), then driven from its splash by
scripted steps that wait for their nodes: Home, the Ludo panel, the menu, a table
at the first stake, "Play"; LB_AUTOPLAY=1 plays its turns; the finish window's
"Home"; Home's balance. The app's --report says where it is and what it shows.

usage: app_table.py CASE --api API --rooms ROOMS --app APP --out DIR
  CASE  two            two apps at a paid two-seat table
        four           two apps and two computer seats at a four-seat table
        client-kill    two seats; one app is killed (SIGKILL) at the game's end and
                       started again on the same device store
        backend-kill   two seats; the backend is killed mid-game and started again on
                       the same port and data once the game has ended
        leaver         two seats; one app is killed mid-game and never returns
        client-rejoin  two seats; one app is killed mid-game and started again on the same
                       device store: it goes back into its seat and the game ends alike
        run-command    two seats against the services of scripts/run_app.sh (started with
                       --services-only on a folder of its own): one app quits mid-game, the
                       script run again finds the same services, the app started again goes
                       back into its seat; --stop ends the services
        backend-matchmaking  one app waits at a paid table while the backend is stopped:
                       nothing is charged; once the backend is back two apps play a new
                       table, settled once
        contest        two apps join the first contest of the competition panels (two
                       seats, its fee and its first prize), settled once
        challenge      one app creates a challenge at the first stake, the other accepts it
                       and waits in its room; the creator, told, joins by name; settled once
Every process is killed on exit; the whole run is bounded in time.
"""
import argparse
import json
import os
import secrets
import shutil
import signal
import stat
import subprocess
import sys
import time

import e2e_support
from e2e_support import (COMMISSION_PERCENT, GAME_LIMIT_S, START, Device, Failure, Service,
                         audit_ledger, backend_balance, cleanups, fresh_folder, history_rows, log,
                         prize_movements, run_case, sign_in, wait_for, write_loopback_seed)

STAKE = 10  # the menu's first stake

RUN_APP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "run_app.sh")
QUIT_AT_S = 60  # a quit mid-game: well into the game, long before its end


def to_table(seats):
    """Steps from the splash to a table at the first stake, then home after the game.
    Four seats play the timer variant (five minutes of game clock): a classic game of
    four takes a quarter of an hour at the real pace."""
    table = ["TwoPlayerButton"] if seats == 2 else ["FourPlayerMenuButton", "--tap", "Variant1"]
    return ["--tap", "NoticeClose", "--tap", "LudoButton", "--tap", "LudoPlayButton",
            "--tap"] + table + ["--tap", "ConfigureButton", "--tap", "PlayButton",
            "--wait", "FinishCard", "--pause", "2", "--tap", "HomeButton", "--wait", "Coins"]


HOME_ONLY = ["--tap", "NoticeClose", "--wait", "Coins"]
TO_MENU = ["--tap", "NoticeClose", "--tap", "LudoButton", "--tap", "LudoPlayButton"]
AFTER_GAME = ["--wait", "FinishCard", "--pause", "2", "--tap", "HomeButton", "--wait", "Coins"]
# The seed's first contest: two seats at the first stake, its own first prize.
TO_CONTEST = TO_MENU + ["--tap", "CompeteButton", "--tap", "OpenContests", "--wait", "Join",
                        "--tap", "Join"] + AFTER_GAME
CONTEST_PRIZE = 16
# A challenge at the first stake: the server's prize (the pot less a fifth).
CHALLENGE_PRIZE = 16
CHALLENGE_CREATOR = TO_MENU + ["--tap", "CompeteButton", "--tap", "OpenChallenges", "--tap",
                               "gamemode", "--type", "entryfee=%d" % STAKE, "--tap", "DropButton",
                               "--wait", "ChallangeWindow", "--tap", "ChallangeConfirm"] + AFTER_GAME
# The accepter makes the room and waits in it; the table starts once the creator is in
# (the creator's list comes every 10 s).
CHALLENGE_ACCEPTER = TO_MENU + ["--tap", "CompeteButton", "--tap", "OpenChallenges", "--wait",
                                "Action", "--tap", "Action"] + AFTER_GAME


def open_challenge(api_url, dev):
    a = sign_in.post(api_url, "api/player/getchallanges", {"playerid": dev.player_id},
                     token=dev.token)
    return any(str(r.get("staus")) == "0" and str(r.get("room_owner_id")) == str(dev.player_id)
               for r in a.get("contest") or [])
# A device started again mid-game goes back into its table by itself.
BACK_TO_TABLE = ["--wait", "FinishCard", "--pause", "2", "--tap", "HomeButton", "--wait", "Coins"]


def prize(seats):
    pot = STAKE * seats
    return pot - pot * COMMISSION_PERCENT // 100



class RunCommand:
    """scripts/run_app.sh on a data folder of its own (XDG_DATA_HOME), with the binaries
    under test and without its setup and build."""

    def __init__(self, out, o, base_env):
        self.xdg = os.path.join(out, "xdg")
        self.data = os.path.join(self.xdg, "ludobrisk")
        self.svc = os.path.join(self.data, "services")
        self.env = dict(base_env, XDG_DATA_HOME=self.xdg, LB_RUN_BUILD="0",
                        LB_RUN_API=os.path.abspath(o.api), LB_RUN_ROOMS=os.path.abspath(o.rooms))

    def run(self, *args):
        r = subprocess.run(["bash", RUN_APP] + list(args), env=self.env, capture_output=True,
                           text=True, timeout=120)
        said = r.stdout + r.stderr
        for line in said.splitlines():
            log("run_app.sh: " + line)
        if r.returncode != 0:
            raise Failure("run_app.sh %s ended with %d" % (" ".join(args), r.returncode))
        return said

    def stop_quietly(self):
        if os.path.isdir(self.svc):
            subprocess.run(["bash", RUN_APP, "--stop"], env=self.env, capture_output=True,
                           timeout=120)

    def state(self, name):
        """The pid and port the script keeps for service `name`."""
        with open(os.path.join(self.svc, name + ".pid"), encoding="utf-8") as f:
            pid = int(f.read().strip())
        with open(os.path.join(self.svc, name + ".addr"), encoding="utf-8") as f:
            host, port = f.read().strip().rsplit(":", 1)
        if host != "127.0.0.1":
            raise Failure(name + " listens on " + host)
        return pid, int(port)

    def key(self):
        path = os.path.join(self.svc, "key")
        mode = stat.S_IMODE(os.stat(path).st_mode)
        if mode != 0o600:
            raise Failure("the service key file has mode %o" % mode)
        with open(path, encoding="utf-8") as f:
            return f.read().strip()


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def never_shown(key, pids, folders):
    """The service key is in no command line and in no log line."""
    if len(key) < 32:
        raise Failure("a service key of %d characters" % len(key))
    for pid in pids:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            if key.encode() in f.read():
                raise Failure("the service key is on the command line of %d" % pid)
    for folder in folders:
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if name.endswith((".log", ".out", ".err", ".1")) and os.path.isfile(path):
                with open(path, "rb") as f:
                    if key.encode() in f.read():
                        raise Failure("the service key is in " + path)


def restart_backend(api, api_argv, api_port, svc_env):
    """The backend again on its port and data. The port may be held a while: a client
    socket of the apps' or the room service's retries can take it as its own local port
    (the kernel hands out loopback ports from the same range). Say who holds it, then keep
    trying; a backend that never listens again fails the case."""
    for attempt in range(120):
        try:
            api.start(api_argv + ["--listen", "127.0.0.1:%d" % api_port], svc_env)
            log("backend back")
            return
        except Failure as e:
            if "ended with" not in str(e):
                raise
            if attempt == 0 and shutil.which("ss"):
                held = subprocess.run(["ss", "-tanp", "sport = :%d" % api_port],
                                      capture_output=True, text=True)
                log("the backend's port is still held:\n" + held.stdout)
            time.sleep(0.5)
    raise Failure("the backend could not listen on its port again")


def run(case, o):
    out = os.path.abspath(o.out)
    seats = 4 if case == "four" else 2
    base_env = {k: v for k, v in os.environ.items()
                if not k.startswith("LB_") and k != "LUDOBRISK_SERVICE_KEY"}
    script = None
    if case == "run-command":
        # The run command's own services: started by it, found again by it, ended by it.
        script = RunCommand(out, o, base_env)
        script.stop_quietly()  # what an interrupted earlier run left
        fresh_folder(out)
        cleanups.append(script.stop_quietly)
        script.run("--services-only")
        (api_pid, api_port), (rooms_pid, rooms_port) = script.state("api"), script.state("rooms")
        key = script.key()
        never_shown(key, [api_pid, rooms_pid], [script.svc])
        api_data = os.path.join(script.data, "api")
        api = None
        svc_env = base_env
    else:
        fresh_folder(out)
        key = secrets.token_hex(24)
        svc_env = dict(base_env, LUDOBRISK_SERVICE_KEY=key)
        api_data = os.path.join(out, "api")
        os.makedirs(api_data, exist_ok=True)
        write_loopback_seed(os.path.join(api_data, "seed.json"))
        api = Service("api", out)
        api_argv = [o.api, "--data", api_data]
        if case == "backend-kill":
            # The backend stays down for the rest of the game: on a loaded machine a game can
            # outlast the default ten minutes, after which the sweep would rightly void it.
            settings = os.path.join(out, "api-settings.json")
            with open(settings, "w") as f:
                json.dump({"session_void_seconds": 3600}, f)
            api_argv += ["--settings", settings]
        api_port = api.start(api_argv + ["--listen", "127.0.0.1:0"], svc_env)
        rooms = Service("rooms", out)
        rooms_port = rooms.start([o.rooms, "--listen", "127.0.0.1:0", "--api",
                                  "http://127.0.0.1:%d/" % api_port], svc_env)
    api_url = "http://127.0.0.1:%d/" % api_port
    log("backend on %d, rooms on %d" % (api_port, rooms_port))

    devices = [Device("dev%d" % k, "98765%05d" % (k + 1), out) for k in range(2)]
    for d in devices:
        d.sign_in(api_url, os.path.join(api_data, "sms.log"))
    app_env = dict(base_env, LB_BASE_URL=api_url, LB_ROOMS_URL="ws://127.0.0.1:%d/" % rooms_port,
                   LB_AUTOPLAY="1", SDL_AUDIODRIVER="dummy", LB_LOG="all")
    if seats == 4:
        app_env["LB_SEAT_FILL_SECONDS"] = "8"
    a, b = devices
    if case == "backend-matchmaking":
        # Alone at a paid table, its computer seat due at once: the table cannot start
        # without the backend, and nothing is charged.
        a.start(o.app, dict(app_env, LB_SEAT_FILL_SECONDS="3"), to_table(seats), seconds=35)
        wait_for(a.name + " in a room", lambda: a.report.find("room"), 60, a.alive())
        api.kill()
        log("backend stopped during matchmaking")
        rooms_err = os.path.join(out, "rooms-1.err")

        def refused():
            with open(rooms_err, encoding="utf-8", errors="replace") as f:
                return "session open for" in f.read()
        wait_for("the table's start refused without the backend", refused, 60, a.alive())
        wait_for(a.name + " ends", lambda: a.proc.poll() is not None, 60)
        log(a.name + " saw: " + json.dumps([l for l in a.report.lines() if "scene" in l
                                            or "room" in l or "moment" in l or "result" in l]))
        if any(l.get("scene") == "LudoGame" for l in a.report.lines()):
            raise Failure("a paid game opened without the backend")
        restart_backend(api, api_argv, api_port, svc_env)
        db = os.path.join(api_data, "api.sqlite3")
        if backend_balance(api_url, a) != START or history_rows(db, a):
            raise Failure("charged without a game: balance %d, history %s" % (
                backend_balance(api_url, a), history_rows(db, a)))
        log("nothing charged; the backend is back: a new table")
    if case == "challenge":
        a.start(o.app, app_env, CHALLENGE_CREATOR)
        wait_for(a.name + "'s challenge open", lambda: open_challenge(api_url, a), 60, a.alive())
        b.start(o.app, app_env, CHALLENGE_ACCEPTER)
    else:
        # The first device makes the room; the second starts once it is there, so both
        # cannot make rooms of their own at the same moment.
        steps = TO_CONTEST if case == "contest" else to_table(seats)
        a.start(o.app, app_env, steps, seconds=QUIT_AT_S if case == "run-command" else None)
        wait_for(a.name + " in a room", lambda: a.report.find("room") and any(
            l.get("members", 0) >= 1 for l in a.report.lines() if "room" in l), 60, a.alive())
        b.start(o.app, app_env, steps)
    both = a.alive() + b.alive()
    wait_for("the game on both devices",
             lambda: a.report.find("moment") and b.report.find("moment"), 90, both)
    log("the game runs")

    if case == "backend-kill":
        api.kill()
        log("backend killed mid-game")
    if case == "run-command":
        # The app quits by itself (its own teardown, as a closed window), mid-game; the
        # run command, run again, finds the same services up.
        wait_for(a.name + " quits mid-game", lambda: a.proc.poll() is not None, QUIT_AT_S + 60)
        if a.proc.returncode != 0:
            raise Failure(a.name + " quit with " + str(a.proc.returncode))
        if a.report.find("result"):
            raise Failure("the game ended before " + a.name + " quit")
        log(a.name + " quit mid-game")
        said = script.run("--services-only")
        if said.count("already running") != 2 or script.state("api") != (api_pid, api_port) \
                or script.state("rooms") != (rooms_pid, rooms_port):
            raise Failure("the run command did not find its services again")
    if case in ("client-rejoin", "run-command"):
        # A process gone without a word (SIGKILL), or quit, back well within its seat's
        # time-to-live, on the same store: no menu, no second charge.
        if case == "client-rejoin":
            a.proc.kill()
            a.proc.wait(timeout=10)
            log(a.name + " killed mid-game; started again")
        a.start(o.app, app_env, BACK_TO_TABLE)
        wait_for(a.name + " back at its table",
                 lambda: any(l.get("scene") == "LudoGame" for l in a.report.lines()), 60,
                 a.alive())
        if any(l.get("scene") == "MenuScene" for l in a.report.lines()):
            raise Failure(a.name + " went through the menu again")
        log(a.name + " is back at its table")
        both = a.alive() + b.alive()
    if case == "leaver":
        # Mid-game (the board is up). A killed process says nothing: its seat is gone
        # once the member's time-to-live (120 s) runs out, and the other seat wins then.
        a.proc.kill()
        log(a.name + " killed mid-game")
        res = wait_for("the result at " + b.name, lambda: b.report.find("result"), 120 + 90,
                       b.alive())
        if not res["result"]["won"]:
            raise Failure("the leaver's opponent did not win: " + json.dumps(res))
        bal = wait_for(b.name + " home balance", lambda: b.report.find("balance", after="result"),
                       60, b.alive())
        if bal["balance"] != START - STAKE + prize(seats):
            raise Failure("%s shows %s" % (b.name, bal["balance"]))
        db = os.path.join(api_data, "api.sqlite3")
        for d, want in ((a, START - STAKE), (b, START - STAKE + prize(seats))):
            if backend_balance(api_url, d) != want or len(history_rows(db, d)) != 1:
                raise Failure("%s: balance %d, history %s" % (
                    d.name, backend_balance(api_url, d), history_rows(db, d)))
        if len(prize_movements(db)) != 1:
            raise Failure("prize movements: %s" % prize_movements(db))
        log("leaver case passed")
        return

    if case == "client-kill":
        res_a = wait_for("the result at " + a.name, lambda: a.report.find("result"),
                         GAME_LIMIT_S, both)
        a.proc.kill()
        a.proc.wait(timeout=10)
        log(a.name + " killed at the game's end")
    results = {}
    for d in devices:
        if case == "client-kill" and d is a:
            results[d.name] = res_a["result"]
            continue
        results[d.name] = wait_for("the result at " + d.name, lambda d=d: d.report.find("result"),
                                   GAME_LIMIT_S, d.alive())["result"]
    log("results: " + json.dumps(results))
    if case == "backend-kill":
        # Back on the same port and data after the game ended without it: the record
        # and the devices' requests wait for it.
        restart_backend(api, api_argv, api_port, svc_env)

    ra, rb = results[a.name], results[b.name]
    if ra["winner"] != rb["winner"] or ra["places"] != rb["places"]:
        raise Failure("the devices disagree: " + json.dumps(results))
    winners = [d for d in devices if results[d.name]["won"]]
    if len(winners) > 1:
        raise Failure("two winners: " + json.dumps(results))
    first = {"contest": CONTEST_PRIZE, "challenge": CHALLENGE_PRIZE}.get(case, prize(seats))
    expected = {d.name: START - STAKE + (first if d in winners else 0) for d in devices}

    if case == "client-kill":
        a.start(o.app, app_env, HOME_ONLY)
    for d in devices:
        after = None if (case == "client-kill" and d is a) else "result"
        bal = wait_for(d.name + " home balance",
                       lambda d=d, after=after: d.report.find("balance", after=after),
                       120, d.alive())
        if bal["balance"] != expected[d.name]:
            raise Failure("%s's Home shows %s, not %d" % (d.name, bal["shown"], expected[d.name]))
    log("Home balances: " + json.dumps(expected))

    db = os.path.join(api_data, "api.sqlite3")
    for d in devices:
        got = backend_balance(api_url, d)
        if got != expected[d.name]:
            raise Failure("%s's backend balance is %d, not %d" % (d.name, got, expected[d.name]))
        rows = history_rows(db, d)
        if len(rows) != 1 or rows[0][1] != STAKE:
            raise Failure("%s's history: %s" % (d.name, rows))
    payouts = prize_movements(db)
    if len(payouts) != 1 or payouts[0][2] != first:
        raise Failure("prize movements: %s" % payouts)
    log("backend balances, history and the one payout agree")

    for d in devices:
        d.proc.terminate()
    if script:
        said = script.run("--stop")
        for name, pid in (("api", api_pid), ("rooms", rooms_pid)):
            if "stopped ludobrisk-%s (pid %d)" % (name, pid) not in said or alive(pid):
                raise Failure("--stop did not end ludobrisk-" + name)
            if os.path.exists(os.path.join(script.svc, name + ".pid")):
                raise Failure("--stop left the state of ludobrisk-" + name)
        if os.path.exists(os.path.join(script.svc, "key")):
            raise Failure("--stop left the service key")
        for d in devices:
            d.proc.wait(timeout=10)
        never_shown(key, [], [script.svc] + [d.home for d in devices])
        log("--stop ended the services")
    else:
        api.proc.terminate()
        api.proc.wait(timeout=10)
    audit_ledger(o.api, api_data, svc_env)


def main():
    p = argparse.ArgumentParser(description="one typical game on real processes")
    p.add_argument("case", choices=["two", "four", "client-kill", "backend-kill", "leaver",
                                    "client-rejoin", "run-command", "backend-matchmaking",
                                    "contest", "challenge"])
    p.add_argument("--api", required=True)
    p.add_argument("--rooms", required=True)
    p.add_argument("--app", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--speed", type=float, default=1.0,
                   help="the apps' loop seconds per real second (1 to 100)")
    o = p.parse_args()
    e2e_support.SPEED = o.speed
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    return run_case(run, o.case, o)


if __name__ == "__main__":
    sys.exit(main())
