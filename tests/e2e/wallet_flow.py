#!/usr/bin/env python3
"""The wallet end to end, on real processes: the backend (ludobrisk-api) on a free
loopback port with its own data folder, payment secret and wallet key, and a headless
app (ludobrisk) signed in over HTTP (tools/sign_in) and driven by scripted steps.

The app's "browser" is a stand-in xdg-open first on its PATH: it writes the address the
app opens into a file, and this script plays the player on the sandbox payment page.

usage: wallet_flow.py CASE --api API --app APP --out DIR
  CASE  deposit   the app orders 250, the player confirms it on the sandbox page: Home
                  shows the new balance; the page's confirm sent again credits nothing
        withdraw  the player (with winnings from a game the script records as the room
                  service would) saves a bank on the bank screen and asks for 60: the
                  operator approves it; asked again for 30: the operator rejects it, and
                  the winnings come back; Home, the details and the withdrawal history agree
Every process is killed on exit; the ledger audit must pass at the end.
"""
import argparse
import json
import os
import re
import secrets
import signal
import stat
import subprocess
import sys
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as t  # noqa: E402
from e2e_support import Failure, log, sign_in, wait_for  # noqa: E402

START = 100  # the sign-up grant
MIN_WITHDRAW = 20
STEPS_S = 90  # the longest one app run takes here, real seconds


def details(api_url, dev):
    a = sign_in.post(api_url, "api/player/details", {"playerid": dev.player_id}, token=dev.token)
    if a.get("message") != "All Details Fetched Successfully":
        raise Failure("details: " + str(a.get("message")))
    return a


def balances(api_url, dev):
    pd = details(api_url, dev)["playerdata"]
    return int(pd["totalcoin"]), int(pd["wincoin"])


def home_balances(dev):
    return [line["balance"] for line in dev.report.lines() if "balance" in line]


def fake_browser(out):
    """An xdg-open that only notes the address it was given (file readable by the user)."""
    folder = os.path.join(out, "bin")
    os.makedirs(folder, exist_ok=True)
    opened = os.path.join(out, "opened.txt")
    if os.path.exists(opened):
        os.remove(opened)
    path = os.path.join(folder, "xdg-open")
    with open(path, "w") as f:
        f.write("#!/bin/sh\numask 077\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n")
    os.chmod(path, stat.S_IRWXU)
    return folder, opened


def opened_pages(opened):
    try:
        with open(opened, encoding="utf-8") as f:
            return [line.strip() for line in f if line.strip()]
    except FileNotFoundError:
        return []


def page(url, form=None):
    """GET (or POST `form` to) a page of the sandbox; the final page's text after redirects."""
    data = urllib.parse.urlencode(form).encode() if form is not None else None
    with urllib.request.urlopen(urllib.request.Request(url, data=data), timeout=10) as r:
        return r.read().decode("utf-8", "replace")


def form_of(page_url, html, button):
    """The address and fields of the page's form whose button reads `button`, as a browser
    would post it."""
    for form in re.findall(r"<form\b(.*?)</form>", html, re.S):
        if button not in form:
            continue
        action = re.search(r'action="([^"]*)"', form)
        fields = dict(re.findall(r'<input type="hidden" name="([^"]+)" value="([^"]*)"', form))
        return urllib.parse.urljoin(page_url, action.group(1) if action else ""), fields
    raise Failure("the page has no form with " + button)


def operator(o, api_data, env, *args):
    r = subprocess.run([o.api, "--data", api_data] + list(args), capture_output=True, text=True,
                       env=env, timeout=30)
    return r.returncode, r.stdout + r.stderr


def open_requests(o, api_data, env):
    code, text = operator(o, api_data, env, "withdrawals")
    if code != 0:
        raise Failure("withdrawals: " + text)
    return [line.split()[0] for line in text.splitlines() if line.strip()]


HOME = ["--tap", "NoticeClose", "--wait", "Coins", "--pause", "3"]


def deposit(o, api_url, dev, app_env, opened):
    dev.start(o.app, app_env, HOME + [
        "--tap", "AddCashButton", "--type", "WalletLayer/WebView/Amount=250",
        "--tap", "PayButton", "--wait", "PYSF", "--pause", "30"], seconds=STEPS_S)
    wait_for("the payment page opened", lambda: opened_pages(opened), 60,
             dev.alive())
    pages = opened_pages(opened)
    if len(pages) != 1:
        raise Failure("pages opened: %d" % len(pages))
    address = urllib.parse.urlsplit(pages[0])
    query = dict(urllib.parse.parse_qsl(address.query))
    if address.path != "/payment/index.php" or query.get("amount") != "250" \
            or query.get("Player_ID") != dev.player_id or not query.get("order_id"):
        raise Failure("the payment page's address: " + address.path + " " + str(sorted(query)))
    order = query["order_id"]
    action, fields = form_of(pages[0], page(pages[0]), "Confirm payment")
    if fields.get("order_id") != order:
        raise Failure("the sandbox page shows another order")
    if balances(api_url, dev)[0] != START:
        raise Failure("credited before the payment")
    said = page(action, fields)
    if "Payment Successful" not in said:
        raise Failure("the sandbox page said: " + said[:200])
    log("payment confirmed on the sandbox page")
    wait_for("Home shows the deposit", lambda: START + 250 in home_balances(dev), 30, dev.alive())
    log("Home shows %d" % (START + 250))
    page(action, fields)  # the player confirms again (a reload, a double click)
    if balances(api_url, dev)[0] != START + 250:
        raise Failure("a repeated confirm moved money")
    rows = sign_in.post(api_url, "api/player/trxhistory", {"playerid": dev.player_id},
                        token=dev.token).get("gamedata", [])
    if [(r.get("order_id"), r.get("status")) for r in rows] != [(order, "Success")]:
        raise Failure("deposit history: " + str(rows))
    dev.proc.wait(timeout=STEPS_S + 30)


def record_game(api_url, key, winner, loser, stake):
    """Opens and ends a game of two as the room service does: the winner gets the prize."""
    def svc(path, fields):
        req = urllib.request.Request(api_url + path, data=urllib.parse.urlencode(fields).encode())
        req.add_header("x-service-key", key)
        with urllib.request.urlopen(req, timeout=10) as r:
            return json.loads(r.read())
    opened = svc("svc/session/open", {"room": "r-wallet", "key": "wallet-e2e", "kind": "menu",
                                      "stake": str(stake),
                                      "seats": winner.player_id + "," + loser.player_id})
    svc("svc/session/record", {"gs": opened.get("gs", ""), "places": "0,1"})


def withdraw(o, api_url, api_data, svc_env, dev, other, app_env):
    record_game(api_url, svc_env["LUDOBRISK_SERVICE_KEY"], dev, other, 50)
    total, win = balances(api_url, dev)
    if win < 60:
        raise Failure("winnings after the game: %d" % win)
    log("winnings %d, balance %d" % (win, total))
    bank = "WalletLayer/UpdateBankDetails/BankDetailsWIndow/"
    dev.start(o.app, app_env, HOME + [
        "--tap", "WithdrawButton", "--tap", "BankVerifyBtn",
        "--type", bank + "bankname=Canara Bank", "--type", bank + "accountnumber=12345678901234",
        "--type", bank + "reaccountnumber=12345678901234", "--type", bank + "ifsc=CNRB0001234",
        "--type", bank + "holdername=Asha Rao", "--tap", "SaveBankButton",
        "--wait", "AlertwindowOk", "--tap", "AlertwindowOk", "--pause", "2",
        "--tap", "UpdateBankDetailsClose", "--wait", "VerifiedWindow",
        "--type", "WalletLayer/Bankwithdraw/amount=60", "--tap", "WithdrawNowButton",
        "--wait", "AlertOk", "--pause", "1"], seconds=40)
    dev.proc.wait(timeout=70)
    ids = open_requests(o, api_data, svc_env)
    if len(ids) != 1:
        raise Failure("open requests after the first: %s" % ids)
    if balances(api_url, dev) != (total - 60, win - 60):
        raise Failure("after the request: %s" % (balances(api_url, dev),))
    code, text = operator(o, api_data, svc_env, "approve", ids[0])
    if code != 0:
        raise Failure("approve: " + text)
    if operator(o, api_data, svc_env, "approve", ids[0])[0] == 0:
        raise Failure("approved twice")
    log("the first request approved")

    dev.start(o.app, app_env, HOME + [
        "--tap", "WithdrawButton", "--wait", "VerifiedWindow",
        "--type", "WalletLayer/Bankwithdraw/amount=%d" % (win - 60), "--tap", "WithdrawNowButton",
        "--wait", "AlertOk", "--pause", "1"], seconds=30)
    dev.proc.wait(timeout=60)
    if home_balances(dev)[:1] != [total - 60]:
        raise Failure("Home showed %s after the approval" % home_balances(dev))
    ids = open_requests(o, api_data, svc_env)
    if len(ids) != 1:
        raise Failure("open requests after the second: %s" % ids)
    code, text = operator(o, api_data, svc_env, "reject", ids[0])
    if code != 0:
        raise Failure("reject: " + text)
    log("the second request rejected")
    if balances(api_url, dev) != (total - 60, win - 60):
        raise Failure("after the rejection: %s" % (balances(api_url, dev),))
    rows = sign_in.post(api_url, "api/player/wthhistory", {"playerid": dev.player_id},
                        token=dev.token).get("gamedata", [])
    got = [(r.get("amount"), int(r.get("status"))) for r in rows]
    if got != [(str(win - 60), 2), ("60", 1)]:
        raise Failure("withdrawal history: %s" % got)
    if any("12345678901234" in str(r) for r in rows):
        raise Failure("the history carries the account number in clear")
    dev.start(o.app, app_env, HOME, seconds=12)
    dev.proc.wait(timeout=40)
    if home_balances(dev)[:1] != [total - 60]:
        raise Failure("Home showed %s after the rejection" % home_balances(dev))


def run(case, o):
    out = os.path.abspath(o.out)
    t.fresh_folder(out)
    base_env = {k: v for k, v in os.environ.items()
                if not k.startswith("LB_") and not k.startswith("LUDOBRISK_")}
    svc_env = dict(base_env, LUDOBRISK_SERVICE_KEY=secrets.token_hex(24),
                   LUDOBRISK_PAYMENT_SECRET=secrets.token_hex(32),
                   LUDOBRISK_WALLET_KEY=secrets.token_hex(32))
    api_data = os.path.join(out, "api")
    os.makedirs(api_data, exist_ok=True)
    t.write_loopback_seed(os.path.join(api_data, "seed.json"))
    settings = os.path.join(api_data, "settings.json")
    with open(settings, "w") as f:
        json.dump({"min_withdraw": MIN_WITHDRAW}, f)  # both withdrawals above it
    api = t.Service("api", out)
    api_port = api.start([o.api, "--data", api_data, "--settings", settings, "--listen",
                          "127.0.0.1:0"], svc_env)
    api_url = "http://127.0.0.1:%d/" % api_port
    log("backend on %d" % api_port)
    devices = [t.Device("dev%d" % k, "98765%05d" % (k + 1), out) for k in range(2)]
    for d in devices:
        d.sign_in(api_url, os.path.join(api_data, "sms.log"))
    browser, opened = fake_browser(out)
    app_env = dict(base_env, LB_BASE_URL=api_url, SDL_AUDIODRIVER="dummy", LB_LOG="all",
                   PATH=browser + os.pathsep + base_env.get("PATH", ""))
    if case == "deposit":
        deposit(o, api_url, devices[0], app_env, opened)
    else:
        withdraw(o, api_url, api_data, svc_env, devices[0], devices[1], app_env)
    api.proc.terminate()
    api.proc.wait(timeout=10)
    code, text = operator(o, api_data, svc_env, "audit")
    if code != 0:
        raise Failure("ledger audit: " + text)
    log("ledger audit sound")


def main():
    p = argparse.ArgumentParser(description="the wallet on real processes")
    p.add_argument("case", choices=["deposit", "withdraw"])
    p.add_argument("--api", required=True)
    p.add_argument("--app", required=True)
    p.add_argument("--out", required=True)
    o = p.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        run(o.case, o)
    except (Failure, sign_in.SignInError, urllib.error.URLError, OSError) as e:
        print("e2e: FAILED: " + str(e), file=sys.stderr)
        return 1
    finally:
        t.kill_all()
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
