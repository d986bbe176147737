#!/usr/bin/env python3
"""A seeded stand-in backend for looking at the home and menu screens.

It answers the paths those screens use (details, bots, referral history,
banners, the legal pages) for one seeded player, on 127.0.0.1 only. The real
service is services/api; this is for screenshots and trying the screens out.

    python3 tools/demo_backend/demo_backend.py --port 8099 [--notice TEXT] [--broken-details] [--playcoin N]
"""
import argparse
import json
import os
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))


def details(args):
    return {
        "message": "Something is wrong" if args.broken_details else "All Details Fetched Successfully",
        "playerdata": {
            "username": "Meera K", "useremail": "meera@example.test", "userphone": "9876543210",
            "playcoin": args.playcoin, "totalcoin": args.playcoin, "wincoin": "400", "refrelCoin": "null",
            "game_played_amount": "900", "game_win_amount": "640", "refer_code": "55123",
            "accountHolder": "null", "accountNumber": "", "ifsc": "", "bankname": "",
            "photo": "null", "GamePlayed": "14", "twoPlayWin": "5", "FourPlayWin": "2",
            "HandGamePlayed": "0", "hg_win": "0"},
        "gameconfig": {
            "signup_bonus": "100", "game_time": "600", "website_name": "Ludo Brisk",
            "min_withdraw": "", "bot_win_per": "40", "commission": "10", "bot_status": "1",
            "notification": args.notice},
        "bidvalues": [{"entry_fee": "5", "first_prize": "9", "first_prize_four": "18"},
                      {"entry_fee": "10", "first_prize": "18", "first_prize_four": "36"},
                      {"entry_fee": "25", "first_prize": "45", "first_prize_four": "90"}],
    }


class Handler(BaseHTTPRequestHandler):
    def send(self, status, body, kind="application/json"):
        data = body if isinstance(body, bytes) else body.encode()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def answer(self):
        args = self.server.args
        path = self.path.split("?", 1)[0].lstrip("/")
        base = "http://127.0.0.1:%d/" % self.server.server_port
        if path == "api/player/details":
            return self.send(200, json.dumps(details(args)))
        if path == "api/player/getbots":
            return self.send(200, json.dumps({"bots": [{"id": "1", "username": "Ravi", "photo": ""}]}))
        if path == "api/player/referhistory":
            return self.send(200, json.dumps({"referraldata": [
                {"photo": "", "username": "Asha", "amount": "10"},
                {"photo": "", "username": "Vikram", "amount": "15"},
                {"photo": "", "username": "Sana", "amount": "10"}]}))
        if path == "api/player/banners":
            return self.send(200, json.dumps({"banners": [
                {"url": base + "banner%d.png" % i, "target_url": "https://www.example.test/promo/%d" % i}
                for i in (1, 2, 3)]}))
        if path.startswith("banner") and path.endswith(".png"):
            with open(os.path.join(HERE, os.path.basename(path)), "rb") as f:
                return self.send(200, f.read(), "image/png")
        if path in ("terms-conditions.php", "privacy-policy.php"):
            title = "Terms and Conditions" if path.startswith("terms") else "Privacy Policy"
            paras = ["%s of Ludo Brisk" % title, ""]
            for n in range(1, 13):
                paras.append("%d. These are sample terms for trying the screens out. Real money games are "
                             "games of skill; players must be 18 or older and play from a state where such "
                             "games are allowed." % n)
                paras.append("")
            return self.send(200, "\n".join(paras), "text/plain; charset=utf-8")
        if path == "health":
            return self.send(200, json.dumps({"status": "ok"}))
        return self.send(404, json.dumps({"message": "Not Found"}))

    do_GET = answer
    do_POST = answer

    def log_message(self, fmt, *a):
        pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=8099)
    p.add_argument("--notice", default="Weekend cup: double prizes on every ₹ 25 table!")
    p.add_argument("--broken-details", action="store_true")
    p.add_argument("--playcoin", default="1250")
    args = p.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.args = args
    server.serve_forever()


if __name__ == "__main__":
    main()
