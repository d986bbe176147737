#!/usr/bin/env python3
"""Writes the seed corpora in corpus/<target>/ (run from anywhere; the files
are committed, so this is only needed to change them)."""
import os
import sqlite3
import struct
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def block(data):
    return struct.pack("<H", len(data)) + data


def short(data):
    if isinstance(data, str):
        data = data.encode()
    return bytes([len(data)]) + data


# --- JSON answers -----------------------------------------------------------
write("json_reader", "details.json",
      '{"message":"All Details Fetched Successfully","totalcoin":250,"playcoin":"null",'
      '"photo":null,"amount":"40","commission":12.5,"flag":true,"empty":"",'
      '"list":[1,"two",{"x":-3}],"gameconfig":{"app_version":"1.10","commission":""}}')
write("json_reader", "numbers.json",
      '{"a":0.00001,"b":1e15,"c":-2.5e-7,"d":18446744073709551615,"e":-9223372036854775808,'
      '"f":"12.0","g":" 42 ","h":"+7","i":1.7976931348623157e308,"j":5e-324}')
write("json_reader", "strings.json",
      '{"t":"\\u20b9 250 \\"q\\" \\n","u":"\\ud83d\\ude00","k":{"":{"":[[],{}]}}}')
write("json_reader", "array.json", '[{"id":1},{"id":"2"},null,true,"x",3.5]')

# --- the details answer --------------------------------------------------------
DETAILS_PLAYER = ('"username":"Meera","useremail":"m@example.test","userphone":"9876543210",'
                  '"playcoin":"150","totalcoin":"150","wincoin":"40","refrelCoin":"10",'
                  '"game_played_amount":"300","game_win_amount":"120","refer_code":"55123",'
                  '"accountHolder":"Meera K","accountNumber":"1234567890","ifsc":"SBIN0001",'
                  '"bankname":"SBI","photo":"https://pics.example.test/m.png","GamePlayed":"8",'
                  '"twoPlayWin":"3","FourPlayWin":"1","HandGamePlayed":"2","hg_win":"1"')
DETAILS_CONFIG = ('"signup_bonus":"100","game_time":"600","website_name":"Ludo Brisk",'
                  '"min_withdraw":"200","bot_win_per":"40","commission":"12.5","bot_status":"1",'
                  '"notification":"Welcome"')
write("details", "whole.json",
      '{"message":"All Details Fetched Successfully","playerdata":{' + DETAILS_PLAYER +
      '},"gameconfig":{' + DETAILS_CONFIG + '},"bidvalues":[{"entry_fee":"5","first_prize":"9",'
      '"first_prize_four":"18"},{"entry_fee":10,"first_prize":"-3"}]}')
write("details", "nulls.json",
      '{"message":"All Details Fetched Successfully","playerdata":{"playcoin":"null",'
      '"totalcoin":250,"refrelCoin":"null","wincoin":"0","game_played_amount":0,'
      '"game_win_amount":0,"accountHolder":"null","photo":"null","GamePlayed":"0",'
      '"twoPlayWin":"0","FourPlayWin":"0"},"gameconfig":{"min_withdraw":"","commission":"null",'
      '"bot_status":0}}')
write("details", "broken.json",
      '{"message":"All Details Fetched Successfully","playerdata":{"playcoin":"150",'
      '"game_played_amount":"1.5"},"gameconfig":[]}')
write("details", "outcome.json",
      '{"message":"Game Outcome Fetched","state":"settled","stake":"10","prize":"18",'
      '"place":"1","seats":"2"}')
write("details", "refused.json", '{"message":"Player not found","playerdata":{"playcoin":"1"}}')
write("details", "cricket_tables.json",
      '{"cricketbidlist":[{"id":"101","entry_fee":"10","prize_pool":"18"},'
      '{"id":"102","entry_fee":"-5","prize_pool":"9"},{"entry_fee":"ten","prize_pool":"1"}]}')

# --- layouts -----------------------------------------------------------------
with open(os.path.join(ROOT, "assets", "layouts", "ludo_seat_panel.json"), "rb") as f:
    write("layout_loader", "seat_panel.json", f.read())
write("layout_loader", "every_type.json", """{"nodes": [
 {"name": "Card", "type": "panel", "size": [300, 200], "position": [10, 20], "anchor": "center",
  "pivot": [0.5, 0.5], "color": "#10203040", "radius": 12, "order": 3, "visible": false,
  "shape": "ellipse", "scale": [1, 2], "opacity": 0.5, "touchable": true,
  "children": [
   {"name": "Title", "type": "text", "text": "x", "size": [300, 40], "font_size": 32,
    "bold": true, "align": "right", "valign": "bottom", "wrap": true, "fit": true},
   {"name": "Name", "type": "text", "text": "Maharajadhiraja \u20b9 9", "size": [120, 40],
    "ellipsize": true},
   {"name": "Face", "type": "picture", "picture": "dice_3", "size": [96, 96],
    "animations": {"roll": {"frames": ["dice_roll_1", "dice_roll_2"], "frame_time": 0.05,
                            "loop": true},
                   "beat": {"effect": "pulse", "period": 0.5, "amount": 0.1},
                   "say": {"effect": "bubble", "hold": 2, "hide_at_end": true},
                   "pop": {"effect": "pop", "length": 0.3}}},
   {"name": "Mobile", "type": "input", "size": [400, 72], "numeric": true, "max_length": 10,
    "placeholder": "Mobile", "text_color": "#000000"},
   {"name": "Go", "type": "button", "size": [200, 60], "text": "Go", "picture": "coin",
    "interactable": false},
   {"name": "Sound", "type": "switch", "size": [100, 50], "on": true},
   {"name": "List", "type": "scroll_list", "size": [300, 400], "spacing": 8,
    "children": [{"name": "A", "type": "panel", "size": [300, 40]},
                 {"name": "B", "type": "panel", "size": [300, 40]}]}]}]}""")
write("layout_loader", "small.json", '{"nodes":[{"name":"A","type":"panel","size":[1,1]}]}')

# --- preference store ----------------------------------------------------------
OPS = (
    b"\x00\x00" + struct.pack("<q", 42) +                   # SetInt PID 42
    b"\x01\x02" + struct.pack("<d", 12.75) +                # SetFloat Comm
    b"\x02\x06" + short("https://pictures.example.test/1") +  # SetString pic_url
    b"\x02\x83abc" + short("\x00\xff v") +                  # SetString raw key
    b"\x05" +                                               # reopen
    b"\x03\x00" +                                           # DeleteKey PID
    b"\x01\x01" + struct.pack("<d", float("nan")) +         # refused float
    b"\x05" +
    b"\x04" +                                               # DeleteAll
    b"\x00\x01" + struct.pack("<q", -1) + b"\x05")


def store_file(sql):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "prefs.db")
        db = sqlite3.connect(path)
        db.executescript(sql)
        db.commit()
        db.close()
        with open(path, "rb") as f:
            return f.read()


TABLE = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);"
ROWS = "INSERT INTO prefs VALUES('PID','77'),('GamesPlayed',3),('Comm',12.5);"
write("preference_store", "empty_file", block(b"") + OPS)
write("preference_store", "store_file", block(store_file(TABLE + ROWS)) + OPS)
write("preference_store", "wal_store_file",
      block(store_file("PRAGMA journal_mode=WAL;" + TABLE + ROWS)) + OPS)
write("preference_store", "trigger_file",
      block(store_file(TABLE + ROWS + "CREATE TRIGGER t AFTER UPDATE ON prefs BEGIN "
                       "UPDATE prefs SET value = 0 WHERE key = new.key; END;")) + OPS)
write("preference_store", "not_a_database", block(b"SQLite format 3\x00" + b"\x10" * 84) + OPS)

# --- settings --------------------------------------------------------------------
def env(index, value):
    return bytes([index]) + short(value)


write("settings", "file_and_env",
      block(b'{"base_url": "https://api.example.test", "rooms_url": "wss://rooms.example.test/",'
            b' "sms_a_key": "filekey0123456789", "contact_email": "help@example.test"}') +
      env(8, "envkey0123456789") + env(19, "/data/prefs.db") + env(1, "") + env(21, "/home/p"))
write("settings", "empty_values",
      block(b'{"rooms_url": "", "base_url": "", "legal_player_id": "", "unknown": "x"}') +
      env(0, "ftp://x/") + env(16, "a\nb\x1b[31m"))
write("settings", "not_json", block(b'{"base_url": ') + b"\xf3LB_" + short("x"))


# --- room frames: a paid hand-cricket table --------------------------------
# The target cuts its input at every 0xFF into frames, given in turn to the table's host
# (even frames) and guest (odd frames), with 700 ms of the service's clock after each.
def room_event(code, payload=b"", to=0):
    return bytes([0x0A, code, to, 0]) + block(payload)


def room_call(method, payload, to=0):
    return bytes([0x0B]) + short(method) + bytes([to, 0]) + block(payload.encode())


def cricket_choice(ball, number):
    return bytes([0x12, ball, number])


PING = bytes([0x0C, 1, 0, 0, 0])


def cricket_table(choices, forged=()):
    frames = [room_event(174), PING] + [PING] * 6  # the start; the toss and 3 s to ball 1
    for ball in range(1, 13):
        host, guest = choices(ball)
        frames += [cricket_choice(ball, host), cricket_choice(ball, guest)]
        frames += list(forged)
        frames += [PING] * 18  # the ball's clock and the pause after its close
    return b"\xff".join(frames)


write("room_frame", "cricket_paid_table",
      cricket_table(lambda b: ((b - 1) % 6 + 1, (b + 2) % 6 + 1)))
# Numbers out of range, a third use, another ball, repeats; and the members' own table calls.
write("room_frame", "cricket_refused_choices",
      cricket_table(lambda b: (0 if b % 3 == 0 else 6, 7 if b % 2 else 6),
                    [cricket_choice(99, 3), cricket_choice(1, 1), cricket_choice(1, 1)]))
write("room_frame", "cricket_forged_calls",
      cricket_table(lambda b: (b % 6 + 1, 1),
                    [room_call("RPC_ShowResult", "1;6;6"), room_call("RPC_NextBall", "9", 1),
                     room_call("StartGameForAll", "0"), room_call("ReceiveData", "1;4", 2),
                     room_event(50, b"3;0")]))


# --- picture_check ---------------------------------------------------------------
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rows, colour=2):
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


small = png(4, 4, (b"\x00" + b"\x80\x40\x20" * 4) * 4)
write("picture_check", "png_4x4", small)
write("picture_check", "png_grey_alpha", png(2, 2, (b"\x00" + b"\x80\xff" * 2) * 2, colour=4))
write("picture_check", "png_truncated", small[: len(small) // 2])
write("picture_check", "png_claims_10000", png(10000, 10000, b"\x00" * 16))
write("picture_check", "jpeg_header_only", b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01"
      b"\x00\x01\x00\x00\xff\xd9")
write("picture_check", "renamed_text", b"this is not a picture")
