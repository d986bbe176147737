#!/usr/bin/env python3
"""The wallet end to end, on real processes: the backend (ludobrisk-api) on a free
loopback port with its own data folder, payment secret and wallet key, and a headless
app (ludobrisk) signed in over HTTP (tools/sign_in) and driven by scripted steps.

The app's "browser" is a stand-in xdg-open first on its PATH: it writes the address the
app opens into a file, and this script plays the player on the sandbox payment page.

usage: wallet_flow.py CASE --api API --app APP --out DIR [--rooms ROOMS (run-command)]
  CASE  deposit   the app orders 250, the player confirms it on the sandbox page: Home
                  shows the new balance; the page's confirm sent again credits nothing
        withdraw  the player (with winnings from a game the script records as the room
                  service would) saves a bank on the bank screen and asks for 60: the
                  operator approves it; asked again for 30: the operator rejects it, and
                  the winnings come back; Home, the details and the withdrawal history agree
        app-kill  the app is killed (SIGKILL) while its payment popup polls; the player
                  confirms meanwhile; the app started again: Home shows the deposit once
        api-kill  the backend is killed (SIGKILL) right after a confirm, and again with a
                  withdrawal open and once it is approved; started again on the same data
                  each time: every movement once
        run-command  a deposit through scripts/run_app.sh (its services, its page opener):
                  the page it names is served by its backend to a browser here, the payment
                  secret came, and Home shows the deposit once
        practice  the backend in practice mode: Home shows coins with the daily grant
                  given once over two runs, and no money action (the deposit button hidden)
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
from app_table import RUN_APP, RunCommand  # noqa: E402

START = 100  # the sign-up grant
MIN_WITHDRAW = 20
STEPS_S = 90  # the longest one app run takes here, real seconds
DAILY_GRANT = 100  # the practice mode's default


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
    url, order = opened_order(dev, opened)
    action, fields = form_of(url, page(url), "Confirm payment")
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
    credited_once(api_url, dev, order)
    dev.proc.wait(timeout=STEPS_S + 30)


def opened_order(dev, opened):
    """The one payment page the app opened, checked: its address and the order's id."""
    wait_for("the payment page opened", lambda: opened_pages(opened), 60, dev.alive())
    pages = opened_pages(opened)
    if len(pages) != 1:
        raise Failure("pages opened: %d" % len(pages))
    address = urllib.parse.urlsplit(pages[0])
    query = dict(urllib.parse.parse_qsl(address.query))
    if address.path != "/payment/index.php" or query.get("amount") != "250" \
            or query.get("Player_ID") != dev.player_id or not query.get("order_id"):
        raise Failure("the payment page's address: " + address.path + " " + str(sorted(query)))
    return pages[0], query["order_id"]


def credited_once(api_url, dev, order):
    if balances(api_url, dev)[0] != START + 250:
        raise Failure("balance %d after one deposit of 250" % balances(api_url, dev)[0])
    rows = sign_in.post(api_url, "api/player/trxhistory", {"playerid": dev.player_id},
                        token=dev.token).get("gamedata", [])
    if [(r.get("order_id"), r.get("status")) for r in rows] != [(order, "Success")]:
        raise Failure("deposit history: " + str(rows))


def app_killed_while_polling(o, api, api_url, dev, app_env, opened):
    dev.start(o.app, app_env, HOME + [
        "--tap", "AddCashButton", "--type", "WalletLayer/WebView/Amount=250",
        "--tap", "PayButton", "--wait", "PYSF", "--pause", "60"], seconds=STEPS_S)
    url, order = opened_order(dev, opened)
    wait_for("the app polls the order", lambda: asked_status(api), 30, dev.alive())
    dev.proc.kill()
    dev.proc.wait(timeout=10)
    log("the app killed while it polls")
    action, fields = form_of(url, page(url), "Confirm payment")
    if "Payment Successful" not in page(action, fields):
        raise Failure("the confirm was not taken")
    dev.start(o.app, app_env, HOME + ["--pause", "8"], seconds=25)
    dev.proc.wait(timeout=60)
    shown = home_balances(dev)
    if START + 250 not in shown or any(b > START + 250 for b in shown):
        raise Failure("Home showed %s after one deposit of 250" % shown)
    log("Home shows %d once" % (START + 250))
    credited_once(api_url, dev, order)


def asked_status(api):
    """The backend's debug log has a status request (the app's poll)."""
    with open(os.path.join(api.out_dir, "api-%d.err" % api.starts), encoding="utf-8",
              errors="replace") as f:
        return "payment/status from" in f.read()


def backend_killed(o, api, start_api, api_data, svc_env, dev, other):
    api_url = start_api()
    a = sign_in.post(api_url, "api/payment/create", {"playerid": dev.player_id, "amount": "250"},
                     token=dev.token)
    order = a.get("order_id", "")
    url = api_url + "payment/index.php?order_id=" + order
    action, fields = form_of(url, page(url), "Confirm payment")
    if "Payment Successful" not in page(action, fields):
        raise Failure("the confirm was not taken")
    api.kill()
    log("the backend killed right after a confirm")
    api_url = start_api()
    page(urllib.parse.urljoin(api_url, "payment/pay"), fields)  # the old form, sent again
    credited_once(api_url, dev, order)

    record_game(api_url, svc_env["LUDOBRISK_SERVICE_KEY"], dev, other, 50)
    total, win = balances(api_url, dev)
    ask = {"playerid": dev.player_id, "withdrawmethod": "upi", "upi_id": "asha@okbank",
           "requestAmount": "60"}
    said = sign_in.post(api_url, "api/amount/withdraw", ask, token=dev.token).get("notice")
    if said != "Final Amount Update":
        raise Failure("withdraw: " + str(said))
    api.kill()
    log("the backend killed with a withdrawal open")
    api_url = start_api()
    said = sign_in.post(api_url, "api/amount/withdraw", ask, token=dev.token).get("notice")
    if said != "Already Requested":
        raise Failure("a second request while one is open: " + str(said))
    if balances(api_url, dev) != (total - 60, win - 60):
        raise Failure("after the restart: %s" % (balances(api_url, dev),))
    ids = open_requests(o, api_data, svc_env)
    if len(ids) != 1 or operator(o, api_data, svc_env, "approve", ids[0])[0] != 0:
        raise Failure("approve: %s" % ids)
    api.kill()
    log("the backend killed after the approval")
    api_url = start_api()
    if operator(o, api_data, svc_env, "reject", ids[0])[0] == 0:
        raise Failure("an approved request rejected")
    if balances(api_url, dev) != (total - 60, win - 60):
        raise Failure("after the approval: %s" % (balances(api_url, dev),))
    rows = sign_in.post(api_url, "api/player/wthhistory", {"playerid": dev.player_id},
                        token=dev.token).get("gamedata", [])
    if [(r.get("amount"), int(r.get("status"))) for r in rows] != [("60", 1)]:
        raise Failure("withdrawal history: %s" % rows)


def practice(o, api_url, dev, app_env):
    coins = "%d coins" % (START + DAILY_GRANT)
    dev.start(o.app, app_env, HOME + ["--wait", "PracticeNote"], seconds=20)
    dev.proc.wait(timeout=60)
    # The deposit button is there but hidden: its tap cannot be done and the run fails.
    dev.start(o.app, app_env, HOME + ["--step-timeout", "15", "--wait", "PracticeNote",
                                      "--tap", "AddCashButton"], seconds=40)
    if dev.proc.wait(timeout=70) != 3:
        raise Failure("the deposit button was tapped in practice mode")
    shown = [line["shown"] for line in dev.report.lines() if "shown" in line]
    if shown != [coins]:
        raise Failure("Home showed %s, not %s" % (shown, coins))
    if balances(api_url, dev)[0] != START + DAILY_GRANT:
        raise Failure("balance %d after two runs on one day" % balances(api_url, dev)[0])
    a = sign_in.post(api_url, "api/payment/create", {"playerid": dev.player_id, "amount": "250"},
                     token=dev.token)
    if a.get("message") != "Not available in practice mode":
        raise Failure("a deposit in practice mode: " + str(a))
    log("Home shows %s, no money action" % coins)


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


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def run_command(o, out, base_env):
    script = RunCommand(out, o, base_env)
    t.cleanups.append(script.stop_quietly)
    script.run("--services-only")
    api_url = "http://127.0.0.1:%d/" % script.state("api")[1]
    dev = t.Device("dev0", "9876500001", out)
    dev.player_id, dev.token = sign_in.sign_in(api_url, os.path.join(script.data, "api", "sms.log"),
                                               dev.mobile, dev.name)
    sign_in.write_store(os.path.join(script.data, "prefs.db"), dev.player_id, dev.name, dev.token)
    browser, opened = fake_browser(out)
    said = os.path.join(out, "run-app.txt")
    dev.report = t.Report(os.path.join(out, "run-app-report.jsonl"))
    env = dict(script.env, LB_RUN_APP=os.path.abspath(o.app), SDL_AUDIODRIVER="dummy",
               PATH=browser + os.pathsep + base_env.get("PATH", ""))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    with open(said, "w") as f:
        dev.proc = subprocess.Popen(
            ["bash", RUN_APP, "--real-time", "--step-timeout", "60", "--seconds", "60",
             "--report", dev.report.path] + HOME + [
                "--tap", "AddCashButton", "--type", "WalletLayer/WebView/Amount=250",
                "--tap", "PayButton", "--wait", "PYSF", "--pause", "30"],
            stdout=f, stderr=subprocess.STDOUT, env=env, start_new_session=True)
    t.procs.append(dev.proc)
    t.cleanups.append(lambda: kill_group(dev.proc.pid))  # the app under xvfb-run too

    def shown_page():
        with open(said, encoding="utf-8") as f:
            return re.findall(r"the payment page \(open it in a browser here\): (\S+)", f.read())
    url = wait_for("run_app.sh names the payment page", shown_page, 60, dev.alive())[0]
    if not url.startswith(api_url + "payment/index.php?order_id="):
        raise Failure("the page named: " + url)
    wait_for("the system's opener given the page", lambda: opened_pages(opened), 10, dev.alive())
    with open(said, encoding="utf-8") as f:
        if dev.mobile in f.read():
            raise Failure("run_app.sh showed the player's contact data")
    order = url.rsplit("=", 1)[1]
    action, fields = form_of(url, page(url), "Confirm payment")
    if "Payment Successful" not in page(action, fields):
        raise Failure("the confirm was not taken")
    wait_for("Home shows the deposit", lambda: START + 250 in home_balances(dev), 30, dev.alive())
    credited_once(api_url, dev, order)
    if dev.proc.wait(timeout=90) != 0:
        raise Failure("run_app.sh ended with %d" % dev.proc.returncode)
    log("a deposit through the run command, Home shows %d" % (START + 250))
    script.run("--stop")
    return os.path.join(script.data, "api")


def run(case, o):
    out = os.path.abspath(o.out)
    t.fresh_folder(out)
    base_env = {k: v for k, v in os.environ.items()
                if not k.startswith("LB_") and not k.startswith("LUDOBRISK_")}
    if case == "run-command":
        api_data = run_command(o, out, base_env)
        secrets_dir = os.path.join(os.path.dirname(api_data), "api-secrets")
        with open(os.path.join(secrets_dir, "payment_secret")) as f1, \
                open(os.path.join(secrets_dir, "wallet_key")) as f2:
            env = dict(base_env, LUDOBRISK_PAYMENT_SECRET=f1.read().strip(),
                       LUDOBRISK_WALLET_KEY=f2.read().strip())
        code, text = operator(o, api_data, env, "audit")
        if code != 0:
            raise Failure("ledger audit: " + text)
        log("ledger audit sound")
        return
    svc_env = dict(base_env, LUDOBRISK_SERVICE_KEY=secrets.token_hex(24),
                   LUDOBRISK_PAYMENT_SECRET=secrets.token_hex(32),
                   LUDOBRISK_WALLET_KEY=secrets.token_hex(32))
    api_data = os.path.join(out, "api")
    os.makedirs(api_data, exist_ok=True)
    t.write_loopback_seed(os.path.join(api_data, "seed.json"))
    settings = os.path.join(api_data, "settings.json")
    with open(settings, "w") as f:
        json.dump({"min_withdraw": MIN_WITHDRAW,  # both withdrawals above it
                   "mode": "practice" if case == "practice" else "real"}, f)
    api = t.Service("api", out)

    def start_api():
        api_port = api.start([o.api, "--data", api_data, "--settings", settings, "--listen",
                              "127.0.0.1:0", "--log-level", "debug"], svc_env)
        log("backend on %d" % api_port)
        return "http://127.0.0.1:%d/" % api_port
    api_url = start_api()
    devices = [t.Device("dev%d" % k, "98765%05d" % (k + 1), out) for k in range(2)]
    for d in devices:
        d.sign_in(api_url, os.path.join(api_data, "sms.log"))
    browser, opened = fake_browser(out)
    app_env = dict(base_env, LB_BASE_URL=api_url, SDL_AUDIODRIVER="dummy", LB_LOG="all",
                   PATH=browser + os.pathsep + base_env.get("PATH", ""))
    if case == "deposit":
        deposit(o, api_url, devices[0], app_env, opened)
    elif case == "withdraw":
        withdraw(o, api_url, api_data, svc_env, devices[0], devices[1], app_env)
    elif case == "app-kill":
        app_killed_while_polling(o, api, api_url, devices[0], app_env, opened)
    elif case == "api-kill":
        api.kill()  # started again at each step of the case, on the same data
        backend_killed(o, api, start_api, api_data, svc_env, devices[0], devices[1])
    else:
        practice(o, api_url, devices[0], app_env)
    api.proc.terminate()
    api.proc.wait(timeout=10)
    code, text = operator(o, api_data, svc_env, "audit")
    if code != 0:
        raise Failure("ledger audit: " + text)
    log("ledger audit sound")


def main():
    p = argparse.ArgumentParser(description="the wallet on real processes")
    p.add_argument("case", choices=["deposit", "withdraw", "app-kill", "api-kill", "practice",
                                   "run-command"])
    p.add_argument("--rooms", help="ludobrisk-rooms (run-command only)")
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
