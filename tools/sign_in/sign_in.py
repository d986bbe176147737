#!/usr/bin/env python3
"""Signs a device in against a backend whose SMS gateway is the sandbox, unattended.

Registers the mobile number (or logs it in when it is known), reading the sign-in
code from the backend's sandbox log (<api data>/sms.log), and writes what the app
keeps after a sign-in into the device's preference store, so the app opens Home
signed in. The session token goes from the backend's answer into the store only:
it is never printed, logged or put on a command line.

    python3 tools/sign_in/sign_in.py --api http://127.0.0.1:PORT/ --sms-log DATA/sms.log \\
        --mobile 9876500001 --name "Asha" --store XDG_DATA_HOME/ludobrisk/prefs.db

Prints "signed in player ID" and exits 0; 1 with a message when a step fails.
As a module: sign_in(...) returns (player_id, token) and write_store(...) fills a store.
"""
import argparse
import json
import os
import sqlite3
import sys
import time
import urllib.parse
import urllib.request

CODE_PREFIX = "Your OTP for Pavix is "


class SignInError(Exception):
    pass


def post(api, path, fields, token=None, timeout=10):
    """A form post; returns the JSON answer (also for 4xx answers with a JSON body)."""
    data = urllib.parse.urlencode(fields).encode()
    req = urllib.request.Request(api.rstrip("/") + "/" + path, data=data, method="POST")
    req.add_header("Content-Type", "application/x-www-form-urlencoded")
    if token:
        req.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            body = r.read()
    except urllib.error.HTTPError as e:
        body = e.read()
    try:
        return json.loads(body.decode() or "{}")
    except ValueError:
        raise SignInError(path + " did not answer JSON")


def _codes(sms_log, mobile):
    try:
        with open(sms_log, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    return [l.split(CODE_PREFIX, 1)[1].strip() for l in lines
            if l.startswith(mobile + " ") and CODE_PREFIX in l]


def _wait_code(sms_log, mobile, seen, limit_s):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        codes = _codes(sms_log, mobile)
        if len(codes) > seen:
            return codes[-1]
        time.sleep(0.05)  # polling a file the backend appends to
    raise SignInError("no sign-in code for " + mobile + " in " + sms_log)


def sign_in(api, sms_log, mobile, name, limit_s=10, refer_code=""):
    """Registers (invited by `refer_code` when given) or logs in `mobile`; returns
    (player_id, token)."""
    seen = len(_codes(sms_log, mobile))
    a = post(api, "api/mobile/checkuser", {"mobilenumber": mobile, "mode": "2"})
    known = a.get("message") == "User Already Exist !"
    if known:
        a = post(api, "api/mobile/checkuser", {"mobilenumber": mobile, "mode": "1"})
    if a.get("otp_sent") != "1":
        raise SignInError("checkuser: " + str(a.get("message")) + " " + str(a.get("otp_error", "")))
    code = _wait_code(sms_log, mobile, seen, limit_s)
    v = post(api, "api/mobile/verifyotp", {"mobilenumber": mobile, "otp": code})
    if v.get("message") != "OTP Verified" or not v.get("token"):
        raise SignInError("verifyotp: " + str(v.get("message")))
    if known:
        return v["playerid"], v["token"]
    r = post(api, "api/mobile/registration",
             {"mobilenumber": mobile, "playername": name, "email": "", "device_token": "",
              "refer_code": refer_code, "adult": "1"}, token=v["token"])
    if r.get("message") != "User Created Successfully !" or not r.get("token"):
        raise SignInError("registration: " + str(r.get("message")))
    return r["playerid"], r["token"]


def write_store(store, player_id, name, token):
    """Writes the keys a sign-in leaves in the device's preference store."""
    os.makedirs(os.path.dirname(os.path.abspath(store)), exist_ok=True)
    db = sqlite3.connect(store)
    try:
        db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value)")
        rows = [("PID", str(player_id)), ("g_name", name), ("N", name),
                ("session_token", token), ("pavixlogin", 1)]
        db.executemany("INSERT OR REPLACE INTO prefs(key, value) VALUES(?, ?)", rows)
        db.commit()
    finally:
        db.close()


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--api", required=True, help="the backend's address, e.g. http://127.0.0.1:8080/")
    p.add_argument("--sms-log", required=True, help="the sandbox gateway's log (<api data>/sms.log)")
    p.add_argument("--mobile", required=True, help="ten digits")
    p.add_argument("--name", required=True, help="the player's name (new players)")
    p.add_argument("--store", required=True, help="the device's preference store (prefs.db)")
    o = p.parse_args()
    try:
        pid, token = sign_in(o.api, o.sms_log, o.mobile, o.name)
        write_store(o.store, pid, o.name, token)
    except (SignInError, OSError, sqlite3.Error) as e:
        print("sign_in: " + str(e), file=sys.stderr)
        return 1
    print("signed in player " + str(pid))
    return 0


if __name__ == "__main__":
    sys.exit(main())
