#!/usr/bin/env python3
"""Writes the golden files of the graph run in tests/graph_golden.

Regenerate with:  python3 tests/graph_golden/make_golden.py

The expected bytes are worked out here from the board's formats, applied
literally with Python's own printf-style conversions, not taken from the
program: a 16-day history (LF line ends, loose spacing), the daily figures
of its newest 15 days, and the three graphs in colour (the GraphOut file)
and in plain text (the tail of Murel.TXT, CR LF).
"""
from fractions import Fraction
from pathlib import Path

HERE = Path(__file__).resolve().parent

# Settings of input/Murel.Cfg; colours are the built-in defaults.
CONFIG = "Graph On\nGraphOut graphs.bbs\nOnExit bye\nGraphChar2 #\nGraphChar3 *\n"
BORDER, HEADING, LINE1, LINE2, NAME, NUM = 0x1E, 0x2B, 0x1B, 0x1A, 0x4F, 0x4E
BAR_CHARS = [0xDC, ord("#"), ord("*")]

# Running totals (uploadKb, downloadKb, calls) as the board had them at the
# end of each day, 2026-11-24 to 2026-12-09. On Dec 02 the node files were
# reset, so calls and downloads went down that day.
DAYS = [
    ("20261124", 5_012_340, 9_876_540, 48_210),
    ("20261125", 5_020_118, 9_901_777, 48_262),
    ("20261126", 5_031_006, 9_925_310, 48_301),
    ("20261127", 5_031_006, 9_950_002, 48_339),
    ("20261128", 5_154_463, 9_998_417, 48_397),
    ("20261129", 5_160_001, 10_012_650, 48_440),
    ("20261130", 5_171_230, 10_040_004, 48_488),
    ("20261201", 5_180_777, 10_073_333, 48_530),
    ("20261202", 5_185_000, 12_345, 57),
    ("20261203", 5_199_999, 55_555, 101),
    ("20261204", 5_204_321, 143_209, 163),
    ("20261205", 5_250_000, 150_000, 180),
    ("20261206", 5_250_100, 180_180, 231),
    ("20261207", 5_266_000, 200_000, 280),
    ("20261208", 5_280_000, 215_432, 305),
    ("20261209", 5_300_100, 230_000, 351),
]

MONTHS = ["Err ", "Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ", "Jul ",
          "Aug ", "Sep ", "Oct ", "Nov ", "Dec "]


def history_line(date, up, down, calls):
    return "%s    %8lu  %8lu  %8lu\n" % (date, up, down, calls)


def loose_history():
    # The same values as a hand-edited file might hold them.
    lines = []
    for i, (date, up, down, calls) in enumerate(DAYS):
        sep = " " if i % 2 else "\t  "
        lines.append(f"{date}{sep}{up}{sep}{down}{sep}{calls}\n")
    return "".join(lines)


def daily_rows():
    kept = DAYS[-15:]
    rows = [("", 0, 0, 0)] * 14
    for r in range(14):
        newer, older = kept[r + 1], kept[r]
        diff = [max(newer[i] - older[i], 0) for i in (1, 2, 3)]
        label = MONTHS[int(newer[0][4:6])] + newer[0][6:8]
        rows[r] = (label, diff[2], diff[0], diff[1])  # calls, up, down
    return rows


def fixed(fmt, value, decimals):
    # The program rounds the value scaled in double precision; stay clear of
    # ties so that any correct rounding gives the same digits.
    scaled = Fraction(value) * 10**decimals
    assert abs(scaled - int(scaled) - Fraction(1, 2)) > Fraction(1, 10**6), value
    return fmt % value


def scale_row(kind, top):
    step = top * (1.0 / 70.0)
    values = [step * (7 * k) for k in range(1, 10)]
    if kind == "calls":
        return " Times ", "".join(fixed("%7.0f", v, 0) for v in values) + "%8lu \n" % top
    if top > 100000:
        return "  K    ", "".join(fixed("%7.1f", v * (1.0 / 1024.0), 1) for v in values) + \
            "%8.1f \n" % float(top // 1024)
    return "  Kb   ", "".join(fixed("%7.0f", v, 0) for v in values) + "%8.0f \n" % top


def rule(left, right):
    return bytes([left]) + (b"\xc4" * 6 + b"\xc2") * 9 + b"\xc4" * 7 + bytes([right])


def graphs(rows):
    attr = lambda c: b"\x16\x01" + bytes([c])
    reset = b"\x16\x01\x0f"
    top, bottom = rule(0xDA, 0xBF), rule(0xC0, 0xD9)
    color = b"\x0fF%s \x0c\x0b" % b"bye"
    plain = b""
    kinds = [("calls", 1, 10, b"         Calls          "),
             ("uploads", 2, 100, b"        Uploads         "),
             ("downloads", 3, 1000, b"       Downloads        ")]
    for g, (kind, field, minimum, heading) in enumerate(kinds):
        top_value = max(row[field] for row in rows) or minimum
        color += b"\t\t%s\xc4\xcd\xfe Daily Statistics \xfe\xcd\xc4%s\n\n" % (attr(BORDER), reset)
        color += b"\t\t%s%s%s\n\n" % (attr(HEADING), heading, reset)
        color += b"       %s%s%s\n" % (attr(BORDER), top, reset)
        plain += b"\t\t\xc4\xcd\xfe Daily Statistics \xfe\xcd\xc4\n\n"
        plain += b"\t\t%s\n\n" % heading
        plain += b"       %s\n" % top
        for r, row in enumerate(rows):
            bar = bytes([BAR_CHARS[g]]) * (row[field] * 70 // top_value)
            line_color = attr(LINE2 if r % 2 == 0 else LINE1)
            label = row[0].encode("ascii")
            color += b"%s%-7s%s\xb4%s%-70s%s\xb3%s\n" % (
                line_color, label, attr(BORDER), line_color, bar, attr(BORDER), reset)
            plain += b"%-7s\xb4%-70s\xb3\n" % (label, bar)
        color += b"       %s%s%s\n" % (attr(BORDER), bottom, reset)
        plain += b"       %s\n" % bottom
        caption, numbers = scale_row(kind, top_value)
        color += attr(NUM) + caption.encode() + attr(NAME) + numbers.encode()
        plain += caption.encode() + numbers.encode()
        if kind == "downloads":
            color += b"\x16\x01\x0f\n\n" + b"\x16\x01\x0f\x01\x0c"
        else:
            color += b"\x16\x01\x0f\n\n\x04\x0c"
        plain += b"\n\n"
    return color, plain.replace(b"\n", b"\r\n")


def main():
    rows = daily_rows()
    assert max(r[2] for r in rows) > 100000 >= max(r[3] for r in rows)
    (HERE / "input").mkdir(exist_ok=True)
    (HERE / "expected").mkdir(exist_ok=True)
    (HERE / "input" / "Murel.Cfg").write_bytes(CONFIG.encode())
    (HERE / "input" / "murel.nfo").write_bytes(loose_history().encode())
    kept = "".join(history_line(*day) for day in DAYS[-15:])
    (HERE / "expected" / "murel.nfo").write_bytes(kept.replace("\n", "\r\n").encode())
    color, plain = graphs(rows)
    (HERE / "expected" / "graphs.bbs").write_bytes(color)
    (HERE / "expected" / "plain_tail.txt").write_bytes(plain)


if __name__ == "__main__":
    main()
