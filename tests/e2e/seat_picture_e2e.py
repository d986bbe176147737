#!/usr/bin/env python3
"""A picture one player uploads is what the other player sees at that player's seat, on
real processes: the backend and the room service on free loopback ports with fresh data,
two headless apps at the real pace signed in over HTTP (tools/sign_in).

The first player uploads a picture of an odd size (no stock picture has it). The first app
makes a private room (its report names the room, which is the room's code); the second
joins it by that code. The second's report ("seat" lines: who the match-players screen
shows and the picture's size) shows the first at its seat with that picture; the first's
shows the second (who has none) with a stock picture.

usage: seat_picture_e2e.py --api API --rooms ROOMS --app APP --out DIR
Every process is killed on exit; the whole run is bounded in time.
"""
import argparse
import os
import re
import secrets
import signal
import sys
import urllib.error

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as t  # noqa: E402
from e2e_support import Failure, log, sign_in, wait_for  # noqa: E402
from profile_e2e import png, upload  # noqa: E402

PICTURE = (100, 100)  # width, height: no stock picture has this size (a seat shows it round)
RUN_S = 90  # each app's whole run, real seconds


def run(o):
    out = os.path.abspath(o.out)
    t.fresh_folder(out)
    base_env = {k: v for k, v in os.environ.items()
                if not k.startswith("LB_") and k != "LUDOBRISK_SERVICE_KEY"}
    svc_env = dict(base_env, LUDOBRISK_SERVICE_KEY=secrets.token_hex(24))
    api_data = os.path.join(out, "api")
    os.makedirs(api_data, exist_ok=True)
    t.write_loopback_seed(os.path.join(api_data, "seed.json"))
    api_port = t.Service("api", out).start([o.api, "--data", api_data, "--listen", "127.0.0.1:0"],
                                           svc_env)
    rooms_port = t.Service("rooms", out).start(
        [o.rooms, "--listen", "127.0.0.1:0", "--api", "http://127.0.0.1:%d/" % api_port], svc_env)
    api_url = "http://127.0.0.1:%d/" % api_port
    a, b = (t.Device("dev%d" % k, "98766%05d" % (k + 1), out) for k in range(2))
    for d in (a, b):
        d.sign_in(api_url, os.path.join(api_data, "sms.log"))
    said = upload(api_url, (a.player_id, a.token), png(*PICTURE))
    if said.get("notice") != "Image Updated":
        raise Failure("the upload was refused: %s" % said)
    app_env = dict(base_env, LB_BASE_URL=api_url, LB_ROOMS_URL="ws://127.0.0.1:%d/" % rooms_port,
                   SDL_AUDIODRIVER="dummy", LB_LOG="all")
    to_private = ["--tap", "NoticeClose", "--tap", "LudoButton", "--tap", "LudoPlayButton",
                  "--tap", "PrivateButton", "--tap", "ConfigureButton"]
    a.start(o.app, app_env, to_private + ["--tap", "PlayButton"], seconds=RUN_S)
    room = wait_for(a.name + "'s private room", lambda: next(
        (l["room"] for l in a.report.lines() if re.fullmatch(r"\d{8}", l.get("room", ""))), None),
        60, a.alive())
    log("private room " + room)
    b.start(o.app, app_env, to_private + ["--type", "privateRoomJoin=" + room, "--tap",
                                          "privateRoomJoinJoin"], seconds=RUN_S)

    def seat_of(d, name):
        """The picture sizes `d`'s match-players screen showed `name` with, once the
        table has started (the screen's last word on it)."""
        if not d.report.find("scene", after="room"):
            return None
        return [l["picture"] for l in d.report.lines() if l.get("name") == name and "seat" in l]
    uploaded = "%dx%d" % PICTURE
    seen = wait_for(b.name + " shows " + a.name, lambda: seat_of(b, a.name), 60,
                    a.alive() + b.alive())
    log("%s showed %s with %s" % (b.name, a.name, seen))
    if seen[-1] != uploaded:
        raise Failure("%s's seat at %s has a %s picture, not the uploaded %s" % (
            a.name, b.name, seen[-1], uploaded))
    other = wait_for(a.name + " shows " + b.name, lambda: seat_of(a, b.name), 60,
                     a.alive() + b.alive())
    log("%s showed %s with %s" % (a.name, b.name, other))
    if uploaded in other:
        raise Failure("%s, who has no picture, was shown with %s's" % (b.name, a.name))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for name in ("--api", "--rooms", "--app", "--out"):
        p.add_argument(name, required=True)
    o = p.parse_args()
    t.SPEED = 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        run(o)
    except (Failure, sign_in.SignInError, urllib.error.URLError, OSError, KeyError) as e:
        print("e2e: FAILED: " + str(e), file=sys.stderr)
        return 1
    finally:
        t.kill_all()
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
