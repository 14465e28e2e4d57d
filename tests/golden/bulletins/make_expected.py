#!/usr/bin/env python3
"""Writes expected/Murel.BBS and expected/Murel.TXT for every case folder here.

    python3 tests/golden/bulletins/make_expected.py

This is the independent check of the bulletin writers: it applies the
bulletins' printf formats literally, through Python's own %-formatting, to
the lists, totals and settings that each case.txt describes, and shares no
code with the program. Run it only for a deliberate change of the expected
bytes, and read the diff before committing it.

case.txt: the first line says what the case pins; then one "key value" line
each (blank lines and lines starting with "#" are skipped):
  upload|download|call <value> <name>   the next row of that list
  userCount|calls|uploadKb|downloadKb <value>   the finished totals
  border|heading|name|num|line1|line2 <hex>     a colour attribute
  onExit|userName1|userName2 <text>     the text after one blank, verbatim
Names and texts may hold \\xHH escapes for single bytes.
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent

DEFAULT_COLORS = {"border": 0x1E, "heading": 0x2B, "line1": 0x1B,
                  "line2": 0x1A, "name": 0x4F, "num": 0x4E}
CAPTION = 0x17


def unescape(text):
    raw = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)),
                 text)
    return raw.encode("latin-1")


def read_case(path):
    lines = path.read_text(encoding="ascii").split("\n")
    case = {"lists": {"upload": [], "download": [], "call": []},
            "totals": {}, "colors": dict(DEFAULT_COLORS), "onExit": b"",
            "userName1": b" " * 36, "userName2": b" " * 36}
    for line in lines[1:]:
        if not line or line.startswith("#"):
            continue
        key, _, rest = line.partition(" ")
        if key in case["lists"]:
            value, _, name = rest.partition(" ")
            case["lists"][key].append((unescape(name), int(value)))
        elif key in ("userCount", "calls", "uploadKb", "downloadKb"):
            case["totals"][key] = int(rest)
        elif key in DEFAULT_COLORS:
            case["colors"][key] = int(rest, 16)
        elif key in ("onExit", "userName1", "userName2"):
            case[key] = unescape(rest)
        else:
            sys.exit(f"{path}: unknown key {key!r}")
    for rows in case["lists"].values():
        rows.extend([(b"", 0)] * (16 - len(rows)))
    return case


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
VERSION_LINE = b"           by Murel/2 " + b"v2.20"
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
        expected = case_txt.parent / "expected"
        expected.mkdir(exist_ok=True)
        (expected / "Murel.BBS").write_bytes(color_bulletin(case))
        (expected / "Murel.TXT").write_bytes(plain_bulletin(case))
        print(f"wrote {expected.relative_to(HERE.parent.parent.parent)}")


if __name__ == "__main__":
    main()
