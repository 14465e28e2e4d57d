#!/usr/bin/env python3
"""Writes the board and the expected results of every case folder here.

    python3 tests/golden/bulletins/make_expected.py

This is the independent check of a whole run: from each case.txt it writes
the board into input/ (USER.BBS, the node files, Murel.Cfg) and, into
expected/, what a run of murel2 on that board must leave: Murel.BBS,
Murel.TXT, its standard output and error and its exit code. It reads the
board back as the README and the man page describe it (record layouts,
omitted names, the node files' sums, the configuration keys), ranks the
users itself and applies the bulletins' printf formats literally, through
Python's own %-formatting. It shares no code with the program. Run it only
for a deliberate change of a case or of the expected bytes, and read the
diff before committing it.

case.txt: the first line says what the case pins; then one "key value" line
each (blank lines and lines starting with "#" are skipped):
  config <line>        a line of Murel.Cfg, written with CR LF; a case with
                       no config line has no Murel.Cfg at all
  size <code>          the size code of the records after it (12 unless set)
  user <calls> <upload Kb> <download Kb> <name>
                       the next record of USER.BBS; a case with no user line
                       has an empty USER.BBS
  cut <bytes>          the last record so far keeps only its first <bytes>:
                       a piece of a record at the end of the file
  node <file> <calls> <upload Kb> <download Kb> [<bytes>]
                       a node statistics file: its first 25 bytes, padded
                       with NUL bytes or cut to <bytes> (25 unless set)
Names may hold \\xHH escapes for single bytes.
"""
import datetime
import pathlib
import re
import shutil
import sys

HERE = pathlib.Path(__file__).resolve().parent

# Every case runs at noon of this day (the test sets the clock with
# faketime); only the banner shows it, as the bulletins hold no date.
TODAY = datetime.date(2026, 12, 10)
VERSION = b"v2.20"

DEFAULT_COLORS = {"border": 0x1E, "heading": 0x2B, "line1": 0x1B,
                  "line2": 0x1A, "name": 0x4F, "num": 0x4E}
CAPTION = 0x17
COLOR_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown",
               "gray", "darkgray", "lightblue", "lightgreen", "lightcyan",
               "lightred", "lightmagenta", "yellow", "white"]


def unescape(text):
    raw = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)),
                 text)
    return raw.encode("latin-1")


def read_case(path):
    case = {"config": None, "size": 12, "users": [], "nodes": []}
    for line in path.read_text(encoding="ascii").split("\n")[1:]:
        if not line or line.startswith("#"):
            continue
        key, _, rest = line.partition(" ")
        if key == "config":
            case["config"] = (case["config"] or []) + [rest]
        elif key == "size":
            case["size"] = int(rest)
        elif key == "user":
            calls, up, down, name = rest.split(" ", 3)
            case["users"].append(
                record(unescape(name), int(calls), int(up), int(down),
                       case["size"]))
        elif key == "cut":
            case["users"][-1] = case["users"][-1][:int(rest)]
        elif key == "node":
            name, calls, up, down, *size = rest.split(" ")
            case["nodes"].append(
                (name, node_stats(int(calls), int(up), int(down),
                                  int(size[0]) if size else 25)))
        else:
            sys.exit(f"{path}: unknown key {key!r}")
    if any(len(r) != len(case["users"][0]) for r in case["users"][:-1]):
        sys.exit(f"{path}: only the last record may be cut")
    return case


# --- The board's files, as the README describes them.

def record(name, calls, up, down, size_code):
    """One USER.BBS record: the name from byte 0 (NUL-padded), times called
    at 128 (16 bits), the size code at 161, and the upload and download Kb
    at 168 and 170 (16 bits) in a 180-byte record of size code 0, at 202
    and 206 (32 bits) in a record of size code n, n x 20 bytes."""
    size = 180 if size_code == 0 else 20 * size_code
    if size_code == 0:
        counters = {168: (up, 2), 170: (down, 2)}
    else:
        counters = {202: (up, 4), 206: (down, 4)}
    data = bytearray(max(size, len(name)))
    data[0:len(name)] = name
    for offset, (value, width) in {128: (calls, 2), **counters}.items():
        if value >= 1 << (8 * width) or (value and offset + width > size):
            sys.exit(f"{name!r}: {value} does not fit its record")
        if offset + width <= size:
            data[offset:offset + width] = value.to_bytes(width, "little")
    data[161] = size_code
    return bytes(data[:size])


def node_stats(calls, up, down, size):
    """The first 25 bytes of a BBSTAT??.BBS file: calls at 1, download Kb
    at 17, upload Kb at 21, 32 bits each."""
    data = bytearray(max(size, 25))
    data[1:5] = calls.to_bytes(4, "little")
    data[17:21] = down.to_bytes(4, "little")
    data[21:25] = up.to_bytes(4, "little")
    return bytes(data[:size])


def read_users(data):
    """(name, calls, upload Kb, download Kb) of every whole record; the
    first record's byte 161 gives the record size, 180 bytes without it."""
    code = data[161] if len(data) > 161 else 0
    size = 180 if code == 0 else 20 * code
    offsets = (168, 170, 2) if code == 0 else (202, 206, 4)

    def field(rec, offset, width):
        if offset + width > size:
            return 0
        return int.from_bytes(rec[offset:offset + width], "little")

    users = []
    for start in range(0, len(data) - size + 1, size):
        rec = data[start:start + size]
        # A name runs to its NUL; without one in 36 bytes it keeps 35.
        name = rec[:36]
        name = name[:name.index(b"\0")] if b"\0" in name else name[:35]
        users.append((name, field(rec, 128, 2),
                      field(rec, offsets[0], offsets[2]),
                      field(rec, offsets[1], offsets[2])))
    return users


def settings(config):
    """The man page's keys, as far as the bulletins use them."""
    s = {"colors": dict(DEFAULT_COLORS), "onExit": None, "omit": [],
         "userName1": b" " * 36, "userName2": b" " * 36}
    for line in config or []:
        if len(line) >= 80:
            sys.exit(f"{line!r}: a line is read in pieces of 80 characters")
        words = [w for w in re.split(r"[=/ ]+", line) if w]
        if not words:
            continue
        key = words[0].lower()
        if key in ("username1", "username2"):
            # The rest of the line, centred in the panel's 38 columns with
            # the odd column to the right; at most 36 characters kept.
            text = re.sub(r"^[ =]+", "", line[len(words[0]):])
            lead = max(38 - len(text), 0) // 2
            s["userName" + key[-1]] = (b" " * lead
                                       + text[:36].encode("latin-1"))
        elif len(words) < 2:
            continue
        elif key == "onexit":
            if s["onExit"] is None:
                s["onExit"] = words[1].encode("latin-1")
        elif key == "omit":
            if len(s["omit"]) < 6:
                s["omit"].append(" ".join(words[1:]).encode("latin-1"))
        elif key in s["colors"]:
            # Foreground + 16 x background + 128 for Blink, in one byte:
            # a light background shows as blinking.
            fg, *rest = [w.lower().replace("grey", "gray")
                         for w in words[1:4]]
            attr = COLOR_NAMES.index(fg)
            if rest:
                attr += 16 * COLOR_NAMES.index(rest[0])
            if rest[1:] == ["blink"]:
                attr += 0x80
            attr &= 0xFF
            if not (key == "line1" and attr == 0):
                s["colors"][key] = attr
    s["onExit"] = s["onExit"] or b""
    return s


def node_totals(nodes):
    """Sums of the node files in the order of their names in upper case,
    up to the first one shorter than 25 bytes; modulo 2^32."""
    calls = up = down = 0
    for name, data in sorted(nodes, key=lambda n: n[0].upper()):
        if not re.fullmatch(r"BBSTAT..\.BBS", name, re.IGNORECASE):
            continue
        if len(data) < 25:
            break
        calls += int.from_bytes(data[1:5], "little")
        down += int.from_bytes(data[17:21], "little")
        up += int.from_bytes(data[21:25], "little")
    return calls % 2**32, up % 2**32, down % 2**32


def top16(users, index):
    """Best first, a tie by the name's bytes; a user with 0 is not ranked."""
    ranked = sorted((u for u in users if u[index] > 0),
                    key=lambda u: (-u[index], u[0]))
    rows = [(u[0], u[index]) for u in ranked[:16]]
    return rows + [(b"", 0)] * (16 - len(rows))


def bulletin_case(users, config, nodes):
    """What the two bulletins show for this board."""
    s = settings(config)
    omitted = [o.lower() for o in s["omit"]]
    counted = [u for u in users if u[0].lower() not in omitted]
    calls, up, down = node_totals(nodes)
    # One more user than the counted records, and one for each Omit line,
    # whether it matched or not: the board's own way of counting.
    user_count = (len(counted) + 1 + len(s["omit"])) % 2**32
    return {"lists": {"upload": top16(counted, 2),
                      "download": top16(counted, 3),
                      "call": top16(counted, 1)},
            # The averages divide by these: never 0.
            "totals": {"userCount": user_count or 1, "calls": calls or 1,
                       "uploadKb": up, "downloadKb": down},
            "colors": s["colors"], "onExit": s["onExit"],
            "userName1": s["userName1"], "userName2": s["userName2"]}


def console(has_config):
    """Standard output and standard error of a finished run."""
    out = b"\nMurel/2 %s running on %s\n" % (VERSION,
                                              TODAY.isoformat().encode())
    out += b"Reading Murel.Cfg\n"
    if not has_config:
        out += b"Using default colors.\n"
    out += b"Reading User.BBS\nCreating information\nWriting Murel.BBS file\n"
    err = (b"Murel/2 %s done.\n\n"
           b"If you use this FREE program, drop a note of thanks to:\n"
           b"\tThe Murel/2 team, care of your board's sysop echo\n\n"
           % VERSION)
    return out, err


# --- The bulletins' layout.

def shown(name):
    """Control bytes of a caller's name are shown as "?"."""
    return bytes(0x3F if b < 0x20 or b == 0x7F else b for b in name)


def box(left, fill, middle, right):
    return bytes([left]) + bytes([fill]) * 38 + bytes([middle]) + \
        bytes([fill]) * 38 + bytes([right])


BOX_TOP = box(0xD5, 0xCD, 0xCB, 0xB8)
BOX_TITLE_RULE = box(0xC6, 0xCD, 0xCE, 0xB5)
BOX_CAPTION_RULE = box(0xC3, 0xC4, 0xD7, 0xB4)
BOX_BOTTOM = box(0xD4, 0xCD, 0xCA, 0xBE)
PANEL_RULE = b"\xc4" * 38

STATS_FOR = b"          Stats created for:"
VERSION_LINE = b"           by Murel/2 " + VERSION
FREE_BY = b"          a FREE program by"
CREDIT = b" the Murel/2 team, free for any BBS"


def totals_list(t):
    calls, users = t["calls"], t["userCount"]
    # A period with no calls yet divides by 1, as the program does.
    per_call, per_user = max(calls, 1), max(users, 1)
    return [(b"Uploads", t["uploadKb"]),
            (b"Average Upload/Call", t["uploadKb"] // per_call),
            (b"Downloads", t["downloadKb"]),
            (b"Average Download/Call", t["downloadKb"] // per_call),
            (b"", 0),
            (b"Times Called", calls),
            (b"Number of Users", users),
            (b"Average Calls/User", calls // per_user)]


def row_colors(i, c):
    if i < 4:
        return c["name"], c["num"]
    line = c["line1"] if i % 2 == 1 else c["line2"]
    return line, line


def panel(i, case):
    """The right half of CALLS/TOTALS row i: None for a totals entry."""
    c = case["colors"]
    return {4: ("rule",), 8: ("rule",), 12: ("rule",),
            9: ("text", c["name"], STATS_FOR),
            10: ("text", c["num"], case["userName1"]),
            11: ("text", c["num"], case["userName2"]),
            13: ("text", c["name"], VERSION_LINE),
            14: ("text", c["name"], FREE_BY),
            15: ("text", c["name"], CREDIT)}.get(i)


# The four section titles of Murel.BBS and Murel.TXT; the period bulletins
# pass their own.
MAIN_TITLES = (b">> UPLOADS <<", b">> DOWNLOADS <<", b">> CALLS <<",
               b">> TOTALS <<")


def color_bulletin(case, titles=MAIN_TITLES):
    c = case["colors"]
    B = c["border"]
    out = b"\x0fF%s \x0c\x0b" % case["onExit"]

    def line(box_line):
        return b"\x16\x01%c%s\n" % (B, box_line)

    def head(a, lt, ln, rt, rn):
        return (b"\x16\x01%c%c\x16\x01%c %-29s%7s \x16\x01%c%c\x16\x01%c "
                b"%-29s%7s \x16\x01%c%c\n"
                % (B, 0xB3, a, lt, ln, B, 0xBA, a, rt, rn, B, 0xB3))

    def left_half(entry, n, m):
        name, value = shown(entry[0]), entry[1]
        if value:
            return (b"\x16\x01%c%c\x16\x01%c %-29s\x16\x01%c%7lu \x16\x01%c%c"
                    % (B, 0xB3, n, name, m, value, B, 0xBA))
        return (b"\x16\x01%c%c\x16\x01%c %-29s\x16\x01%c%7s \x16\x01%c%c"
                % (B, 0xB3, n, name, m, b"", B, 0xBA))

    def right_half(entry, n, m):
        name, value = shown(entry[0]), entry[1]
        if value:
            return (b"\x16\x01%c %-21s\x16\x01%c%15lu \x16\x01%c%c\n"
                    % (n, name, m, value, B, 0xB3))
        return (b"\x16\x01%c %-21s\x16\x01%c%15s \x16\x01%c%c\n"
                % (n, name, m, b"", B, 0xB3))

    def left_cell(entry, n, m):
        name, value = shown(entry[0]), entry[1]
        if value:
            return (b"\x16\x01%c%c\x16\x01%c %-29s\x16\x01%c%7lu \x16\x01%c"
                    % (B, 0xB3, n, name, m, value, B))
        return (b"\x16\x01%c%c\x16\x01%c %-29s\x16\x01%c%7s \x16\x01%c"
                % (B, 0xB3, n, name, m, b"", B))

    def panel_cell(first, a, text, last):
        return b"%c\x16\x01%c%-38s\x16\x01%c%c\n" % (first, a, text, B, last)

    lists = case["lists"]
    out += line(BOX_TOP)
    out += head(c["heading"], titles[0], b"", titles[1], b"")
    out += line(BOX_TITLE_RULE)
    out += head(CAPTION, b"Name", b"Kb", b"Name", b"Kb")
    out += line(BOX_CAPTION_RULE)
    for i in range(16):
        n, m = row_colors(i, c)
        out += left_half(lists["upload"][i], n, m)
        out += right_half(lists["download"][i], n, m)
    out += b"\x16\x01%c%s\n\x16\x01\x0f\x04\x0c" % (B, BOX_BOTTOM)

    totals = totals_list(case["totals"])
    out += line(BOX_TOP)
    out += head(c["heading"], titles[2], b"", titles[3], b"")
    out += line(BOX_TITLE_RULE)
    out += head(CAPTION, b"Name", b"Times", b"", b"Kb")
    out += line(BOX_CAPTION_RULE)
    for i in range(16):
        n, m = row_colors(i, c)
        right = panel(i, case)
        if right is None:
            out += left_half(lists["call"][i], n, m)
            out += right_half(totals[i], n, m)
        elif right[0] == "rule":
            out += left_cell(lists["call"][i], n, m)
            out += panel_cell(0xC7, B, PANEL_RULE, 0xB4)
        else:
            out += left_cell(lists["call"][i], n, m)
            out += panel_cell(0xBA, right[1], right[2], 0xB3)
    out += b"\x16\x01%c%s\n\x16\x01\x0f\x04\x0c" % (B, BOX_BOTTOM)
    # The run's last line, written by the driver when OnExit is set.
    if case["onExit"]:
        out += b"\x0fS%s\n" % case["onExit"]
    return out


def plain_bulletin(case, titles=MAIN_TITLES):
    def head(lt, ln, rt, rn):
        return (b"%c %-29s%7s %c %-29s%7s %c\n"
                % (0xB3, lt, ln, 0xBA, rt, rn, 0xB3))

    def left_half(entry):
        name, value = shown(entry[0]), entry[1]
        if value:
            return b"%c %-29s%7lu %c" % (0xB3, name, value, 0xBA)
        return b"%c %-29s%7s %c" % (0xB3, name, b"", 0xBA)

    def right_half(entry):
        name, value = shown(entry[0]), entry[1]
        if value:
            return b" %-29s%7lu %c\n" % (name, value, 0xB3)
        return b" %-29s%7s %c\n" % (name, b"", 0xB3)

    def left_cell(entry):
        name, value = shown(entry[0]), entry[1]
        if value:
            return b"%c %-29s%7lu " % (0xB3, name, value)
        return b"%c %-29s%7s " % (0xB3, name, b"")

    def panel_cell(first, text, last):
        return b"%c%-38s%c\n" % (first, text, last)

    lists = case["lists"]
    out = b"%s\n" % BOX_TOP
    out += head(titles[0], b"", titles[1], b"")
    out += b"%s\n" % BOX_TITLE_RULE
    out += head(b"Name", b"Kb", b"Name", b"Kb")
    out += b"%s\n" % BOX_CAPTION_RULE
    for i in range(16):
        out += left_half(lists["upload"][i]) + right_half(lists["download"][i])
    out += b"%s\n\n" % BOX_BOTTOM

    totals = totals_list(case["totals"])
    out += b"%s\n" % BOX_TOP
    out += head(titles[2], b"", titles[3], b"")
    out += b"%s\n" % BOX_TITLE_RULE
    out += head(b"Name", b"Times", b"", b"Kb")
    out += b"%s\n" % BOX_CAPTION_RULE
    for i in range(16):
        right = panel(i, case)
        if right is None:
            out += left_half(lists["call"][i]) + right_half(totals[i])
        elif right[0] == "rule":
            out += left_cell(lists["call"][i]) + panel_cell(0xC7, PANEL_RULE,
                                                            0xB4)
        else:
            out += left_cell(lists["call"][i]) + panel_cell(0xBA, right[2],
                                                            0xB3)
    out += b"%s\n\n\n" % BOX_BOTTOM
    # Murel.TXT is a text-mode file: every line feed is CR LF on disk.
    return out.replace(b"\n", b"\r\n")


def main():
    for case_txt in sorted(HERE.glob("*/case.txt")):
        case = read_case(case_txt)
        board = case_txt.parent / "input"
        expected = case_txt.parent / "expected"
        shutil.rmtree(board, ignore_errors=True)
        shutil.rmtree(expected, ignore_errors=True)
        board.mkdir()
        expected.mkdir()
        users = b"".join(case["users"])
        (board / "USER.BBS").write_bytes(users)
        for name, data in case["nodes"]:
            (board / name).write_bytes(data)
        if case["config"] is not None:
            (board / "Murel.Cfg").write_bytes(
                "".join(line + "\r\n" for line in case["config"])
                .encode("latin-1"))

        bulletins = bulletin_case(read_users(users), case["config"],
                                  case["nodes"])
        out, err = console(case["config"] is not None)
        (expected / "Murel.BBS").write_bytes(color_bulletin(bulletins))
        (expected / "Murel.TXT").write_bytes(plain_bulletin(bulletins))
        (expected / "stdout").write_bytes(out)
        (expected / "stderr").write_bytes(err)
        (expected / "exit_code").write_bytes(b"0\n")
        print(f"wrote {case_txt.parent.relative_to(HERE.parent.parent.parent)}"
              "/{input,expected}")


if __name__ == "__main__":
    main()
