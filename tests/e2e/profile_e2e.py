#!/usr/bin/env python3
"""The profile, the invite and the push stand-in on real processes: the backend
(ludobrisk-api) on a free loopback port with a fresh data folder, players signed in
over HTTP (tools/sign_in), and a headless app at the real pace (--real-time) that
waits for Home (--wait) and writes its report (--report).

- A friend's sign-up with a player's referral code pays the player the referral
  bonus once: its balance and its referral list say so, and signing the friend in
  again pays nothing more.
- A picture one player uploads is what another player downloads from the address in
  the uploader's details: the backend's own JPEG.
- `ludobrisk-api push TITLE BODY` reaches the running app once: its log says
  "Message received: TITLE - BODY" once, and still once after more polls.

usage: profile_e2e.py --api API --app APP --out DIR
Every process is killed on exit; the whole run is bounded in time.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import START, Failure, kill_all, procs, sign_in, wait_for  # noqa: E402

REFER_BONUS = 25


def post(api, path, fields, token):
    return sign_in.post(api, path, fields, token=token)


def details(api, who):
    return post(api, "api/player/details", {"playerid": who[0]}, who[1])["playerdata"]


def png(width, height):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    rows = (b"\x00" + b"\x30\x90\xe0" * width) * height
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def upload(api, who, data):
    boundary = "e2e-boundary-41"
    body = (("--%s\r\nContent-Disposition: form-data; name=\"playerid\"\r\n\r\n%s\r\n"
             "--%s\r\nContent-Disposition: form-data; name=\"profile_img\"; "
             "filename=\"pp%s.png\"\r\nContent-Type: image/png\r\n\r\n")
            % (boundary, who[0], boundary, who[0])).encode() + data + \
        ("\r\n--%s--\r\n" % boundary).encode()
    req = urllib.request.Request(api + "api/player/profile/image/update", data=body, headers={
        "Content-Type": "multipart/form-data; boundary=" + boundary,
        "Authorization": "Bearer " + who[1]})
    with urllib.request.urlopen(req, timeout=10) as r:
        return json.loads(r.read())


def run(o):
    out = os.path.abspath(o.out)
    shutil.rmtree(out, ignore_errors=True)
    data = os.path.join(out, "api")
    os.makedirs(data)
    settings = os.path.join(out, "settings.json")
    with open(settings, "w") as f:
        json.dump({"refer_bonus": REFER_BONUS, "otp_resend_after_seconds": 0}, f)
    env = {k: v for k, v in os.environ.items() if not k.startswith("LB_")}
    api_out = os.path.join(out, "api.out")
    with open(api_out, "w") as so, open(os.path.join(out, "api.err"), "w") as se:
        procs.append(subprocess.Popen([o.api, "--listen", "127.0.0.1:0", "--data", data,
                                       "--settings", settings], stdout=so, stderr=se, env=env))
    line = wait_for("the backend", lambda: open(api_out).readline(), 20)
    port = int(line.strip().rsplit(":", 1)[1])
    api = "http://127.0.0.1:%d/" % port
    sms = os.path.join(data, "sms.log")

    # The invite: the friend's sign-up pays the referrer once.
    asha = sign_in.sign_in(api, sms, "9200000001", "Asha")
    code = details(api, asha)["refer_code"]
    sign_in.sign_in(api, sms, "9200000002", "Ravi", refer_code=code)
    # Again: a login, which pays nothing (and ends the first session).
    ravi = sign_in.sign_in(api, sms, "9200000002", "Ravi", refer_code=code)
    d = details(api, asha)
    if d["playcoin"] != str(START + REFER_BONUS):
        raise Failure("the referrer's balance is %s, not %d" % (d["playcoin"], START + REFER_BONUS))
    refs = post(api, "api/player/referhistory", {"playerid": asha[0]}, asha[1])["referraldata"]
    if [(r["username"], r["amount"]) for r in refs] != [("Ravi", str(REFER_BONUS))]:
        raise Failure("the referral list is %s" % refs)
    print("invite: the referrer was paid %d once" % REFER_BONUS)

    # The picture: uploaded by one, downloaded by the other from the uploader's address.
    if upload(api, asha, png(300, 200)).get("notice") != "Image Updated":
        raise Failure("the upload was refused")
    address = details(api, asha)["photo"]
    if not address or not address.endswith("/pics/pp%s.jpg" % asha[0]):
        raise Failure("the details give the picture as %s" % address)
    with urllib.request.urlopen(address, timeout=10) as r:
        jpeg = r.read()
    if not jpeg.startswith(b"\xff\xd8\xff"):
        raise Failure("another player downloads no JPEG")
    print("picture: %d bytes of JPEG at %s" % (len(jpeg), address))

    # The push: a running app gets it once.
    home = os.path.join(out, "app")
    sign_in.write_store(os.path.join(home, "ludobrisk", "prefs.db"), ravi[0], "Ravi", ravi[1])
    report = os.path.join(out, "report.jsonl")
    app_err = os.path.join(out, "app.err")
    app_env = dict(env, XDG_DATA_HOME=home, LB_BASE_URL=api, SDL_AUDIODRIVER="dummy",
                   LB_LOG="all")
    with open(app_err, "w") as e:
        procs.append(subprocess.Popen([o.app, "--headless", "--real-time", "--seconds", "120",
                                       "--wait", "Coins", "--report", report],
                                      stdout=subprocess.DEVNULL, stderr=e, env=app_env))
    wait_for("the app's Home", lambda: os.path.exists(report) and "Home" in open(report).read(), 30)
    wait_for("the app's first poll", lambda: "Push messaging initialised" in open(app_err).read(),
             30)
    time.sleep(2)  # the app's first poll registers the device before the message
    subprocess.run([o.api, "push", "Big tables", "Entry 10, win 18", "--data", data,
                    "--settings", settings], check=True, env=env, stdout=subprocess.DEVNULL)
    line = "Message received: Big tables - Entry 10, win 18"
    wait_for("the push in the app's log", lambda: line in open(app_err).read(), 30)
    time.sleep(21)  # two more polls
    count = open(app_err).read().count(line)
    if count != 1:
        raise Failure("the push was logged %d times" % count)
    print("push: received once")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--api", required=True)
    p.add_argument("--app", required=True)
    p.add_argument("--out", required=True)
    o = p.parse_args()
    try:
        run(o)
        return 0
    except (Failure, sign_in.SignInError, OSError, KeyError, ValueError) as e:
        print("profile_e2e: " + str(e), file=sys.stderr)
        return 1
    finally:
        kill_all()


if __name__ == "__main__":
    sys.exit(main())
