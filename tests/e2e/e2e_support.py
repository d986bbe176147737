"""What the end-to-end scripts share: the processes they start (killed on exit), polling
for files the processes write, the services on free loopback ports, signed-in devices and
their app runs with the app's report, and reads of the backend's wallet and ledger."""
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import time
import urllib.error

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "sign_in"))
import sign_in  # noqa: E402

START = 100  # the sign-up grant
COMMISSION_PERCENT = 10  # the backend's default
SPEED = 1  # the apps' loop seconds per real second (--speed)
GAME_LIMIT_S = 1200  # one whole game, real seconds (two to twelve minutes at the real pace)
STEP_LIMIT_S = 1260  # the longest a scripted step may wait (the finish window: a whole game)

procs = []
cleanups = []  # run on exit, last first: what no process of `procs` ends


class Failure(Exception):
    pass


def log(text):
    print("e2e: " + text, flush=True)


def kill_all():
    while cleanups:
        try:
            cleanups.pop()()
        except Exception as e:  # noqa: BLE001 - the rest still runs
            print("e2e: cleanup: " + str(e), file=sys.stderr)
    for p in procs:
        if p.poll() is None:
            p.kill()
    for p in procs:
        try:
            p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass


def wait_for(what, check, limit_s, alive=()):
    """Polls `check` (files written by the processes) until it gives a value."""
    deadline = time.monotonic() + limit_s
    while True:
        got = check()
        if got:
            return got
        for name, p in alive:
            if p.poll() is not None:
                raise Failure(what + ": " + name + " ended with " + str(p.returncode))
        if time.monotonic() > deadline:
            raise Failure(what + ": not within " + str(limit_s) + " s")
        time.sleep(0.05)


def first_line(path):
    try:
        with open(path, encoding="utf-8") as f:
            line = f.readline()
    except FileNotFoundError:
        return None
    return line if line.endswith("\n") else None


class Service:
    """A service process whose first output line is "listening on ADDR:PORT"."""

    def __init__(self, name, out_dir):
        self.name = name
        self.out_dir = out_dir
        self.proc = None
        self.port = None
        self.starts = 0

    def start(self, argv, env):
        self.starts += 1
        out = os.path.join(self.out_dir, "%s-%d.out" % (self.name, self.starts))
        err = os.path.join(self.out_dir, "%s-%d.err" % (self.name, self.starts))
        with open(out, "w") as o, open(err, "w") as e:
            self.proc = subprocess.Popen(argv, stdout=o, stderr=e, env=env)
        procs.append(self.proc)
        line = wait_for(self.name + " start", lambda: first_line(out), 20,
                        [(self.name, self.proc)])
        if not line.startswith("listening on "):
            raise Failure(self.name + " said " + line.strip())
        self.port = int(line.strip().rsplit(":", 1)[1])
        return self.port

    def kill(self):
        self.proc.kill()
        self.proc.wait(timeout=10)


class Report:
    """An app's report: one JSON object a line."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        out = []
        for raw in text.split("\n")[:-1]:  # a last line without its end is still being written
            out.append(json.loads(raw))
        return out

    def find(self, key, after=None):
        """The first line with `key` (after the first line with `after`, when given)."""
        seen = after is None
        for line in self.lines():
            if not seen:
                seen = after in line
                continue
            if key in line:
                return line
        return None


class Device:
    """One signed-in device: its data folder (preference store) and its app runs."""

    def __init__(self, name, mobile, out_dir):
        self.name = name
        self.mobile = mobile
        self.home = os.path.join(out_dir, name)
        os.makedirs(self.home, exist_ok=True)
        self.store = os.path.join(self.home, "ludobrisk", "prefs.db")
        self.runs = 0
        self.proc = None
        self.report = None
        self.player_id = None
        self.token = None

    def sign_in(self, api_url, sms_log):
        self.player_id, self.token = sign_in.sign_in(api_url, sms_log, self.mobile, self.name)
        sign_in.write_store(self.store, self.player_id, self.name, self.token)

    def start(self, app, env, steps, seconds=None):
        """`seconds`: the app quits by itself (its own teardown) after that many real
        seconds; by default only once the whole game is long over."""
        self.runs += 1
        path = os.path.join(self.home, "report-%d.jsonl" % self.runs)
        if os.path.exists(path):
            os.remove(path)  # only what this app writes from now on counts
        self.report = Report(path)
        # The app's limits are loop time: real seconds times the speed.
        argv = [app, "--headless", "--speed", str(SPEED), "--step-timeout",
                str(STEP_LIMIT_S * SPEED), "--seconds",
                str((seconds if seconds is not None else GAME_LIMIT_S + 120) * SPEED),
                "--report", path] + steps
        e = dict(env)
        e["XDG_DATA_HOME"] = self.home
        err = open(os.path.join(self.home, "app-%d.err" % self.runs), "w")
        self.proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=err, env=e)
        err.close()
        procs.append(self.proc)

    def alive(self):
        return [(self.name, self.proc)]



def backend_balance(api_url, dev):
    a = sign_in.post(api_url, "api/player/details", {"playerid": dev.player_id}, token=dev.token)
    if a.get("message") != "All Details Fetched Successfully":
        raise Failure("details of " + dev.name + ": " + str(a.get("message")))
    pd = a["playerdata"]
    coin = pd.get("playcoin")
    return int(pd["totalcoin"] if coin in (None, "null") else coin)


def history_rows(db_path, dev):
    db = sqlite3.connect("file:" + db_path + "?mode=ro", uri=True)
    try:
        return db.execute("SELECT status, bid_amount, win_amount, loss_amount FROM game_history"
                          " WHERE player_id = ?", (int(dev.player_id),)).fetchall()
    finally:
        db.close()


def prize_movements(db_path):
    db = sqlite3.connect("file:" + db_path + "?mode=ro", uri=True)
    try:
        return db.execute("SELECT op_key, to_account, amount FROM movements"
                          " WHERE op_key LIKE 'prize:%'").fetchall()
    finally:
        db.close()


def fresh_folder(out):
    """Empties what an earlier run left in `out` (only the names this script makes): an old
    report or ledger read as this run's would pass a test that did nothing."""
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        path = os.path.join(out, name)
        if name in ("api", "xdg") or re.fullmatch(r"dev\d+", name):
            shutil.rmtree(path)
        elif re.fullmatch(r"(api|rooms)-\d+\.(out|err)", name):
            os.remove(path)


def write_loopback_seed(path):
    """The shipped seed with its picture addresses (computer players, banners) on a closed
    loopback port: the apps' downloads fail at once and show the stock pictures, and no
    request, not even a name lookup, leaves the machine."""
    shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "services",
                           "api", "seed.json")
    with open(shipped, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace("https://ludobrisk.example/", "http://127.0.0.1:9/"))



def audit_ledger(api_bin, api_data, env):
    """`ludobrisk-api audit` on the backend's data: the ledger must be whole."""
    audit = subprocess.run([api_bin, "--data", api_data, "audit"], capture_output=True,
                           text=True, env=env, timeout=30)
    if audit.returncode != 0:
        raise Failure("ledger audit: " + audit.stdout + audit.stderr)
    log("ledger audit sound")


def run_case(run, *args, errors=()):
    """Runs `run(*args)`, then kills every process it started: 0 when it passed, 1 with what
    failed."""
    try:
        run(*args)
    except (Failure, sign_in.SignInError, urllib.error.URLError, OSError) + tuple(errors) as e:
        print("e2e: FAILED: " + str(e), file=sys.stderr)
        return 1
    finally:
        kill_all()
    log("passed")
    return 0
