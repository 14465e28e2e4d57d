#!/usr/bin/env python3
"""Writes the expected period files of every case folder here.

    python3 tests/golden/periods/make_expected.py

The independent check of Weekly On and Monthly On: it replays each case's
nights, keeps its own model of the board's snapshots (murel.wks, murel.mos)
as the bytes the man page describes, works out every user's figures for the
week and the month with Python's own calendar, and lays out the period
bulletins with the bulletin formats of ../bulletins/make_expected.py. It
shares no code with the program. Run it only for a deliberate change of the
expected bytes, and read the diff before committing it.

case.txt: the first line says what the case pins; then one "key value" line
each (blank lines and lines starting with "#" are skipped):
  config <line>        a line of Murel.Cfg (Weekly, Monthly, Omit, OnExit)
  night <YYYYMMDD>     a run whose figures belong to that day (the program
                       runs on the day after); the lines up to the next
                       night describe it
  size <code>          USER.BBS's size code for this night (12 unless set)
  user <calls> <upload Kb> <download Kb> <name>
                       the night's USER.BBS, record by record
  spoil <file> remove|garbage|cut <bytes>
                       before the run: the file is removed, replaced by a
                       few bytes of text, or cut to that many bytes
  says <text>          a line the run prints (checked by the test only)
  check <file>...      files to compare after the run; their expected bytes
                       go to expected/<night>/<file> (<night>-2 for the
                       second run of the same night)
Names may hold \\xHH escapes for single bytes.
"""
import datetime
import importlib.util
import pathlib
import shutil
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location(
    "bulletins", HERE.parent / "bulletins" / "make_expected.py")
bulletins = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(bulletins)

PERIODS = {
    "W": {"snapshot": "murel.wks", "now": "MurelWk", "last": "MurelLw",
          "word": b"WEEK"},
    "M": {"snapshot": "murel.mos", "now": "MurelMo", "last": "MurelLm",
          "word": b"MONTH"},
}


def read_case(path):
    case = {"config": [], "nights": []}
    night = None
    for line in path.read_text(encoding="ascii").split("\n")[1:]:
        if not line or line.startswith("#"):
            continue
        key, _, rest = line.partition(" ")
        if key == "config":
            case["config"].append(rest)
        elif key == "night":
            night = {"date": rest, "size": 12, "users": [], "spoil": [],
                     "check": []}
            case["nights"].append(night)
        elif key == "size":
            night["size"] = int(rest)
        elif key == "user":
            calls, up, down, name = rest.split(" ", 3)
            night["users"].append((bulletins.unescape(name), int(calls),
                                   int(up), int(down)))
        elif key == "spoil":
            night["spoil"].append(rest.split(" "))
        elif key == "check":
            night["check"].extend(rest.split(" "))
        elif key == "says":
            pass
        else:
            sys.exit(f"{path}: unknown key {key!r}")
    return case


def settings(config):
    s = {"W": False, "M": False, "omit": [], "onExit": b""}
    for line in config:
        words = line.split()
        key = words[0].lower()
        if key == "weekly":
            s["W"] = words[1].lower() == "on"
        elif key == "monthly":
            s["M"] = words[1].lower() == "on"
        elif key == "omit":
            s["omit"].append(" ".join(words[1:]).encode("latin-1").lower())
        elif key == "onexit":
            s["onExit"] = words[1].encode("latin-1")
    return s


def day(text):
    return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:]))


def period_start(kind, date):
    if kind == "W":
        return date - datetime.timedelta(days=date.weekday())
    return date.replace(day=1)


def ymd(date):
    return date.strftime("%Y%m%d").encode("ascii")


def name_key(name):
    """32-bit FNV-1a of the name's bytes."""
    key = 0x811C9DC5
    for byte in name:
        key = ((key ^ byte) * 0x01000193) & 0xFFFFFFFF
    return key


def record_bytes(size_code):
    return 180 if size_code == 0 else 20 * size_code


def read_snapshot(data, kind, start):
    """The old snapshot as (header, entries), or None when it cannot be
    used. header holds its period start, whether it is an earlier period,
    and its record size."""
    if data is None or len(data) < 40:
        return None
    magic, version, knd, start_text, last_text, size = struct.unpack(
        "<8sHc1x8s8sI", data[:32])
    count, end = struct.unpack("<I4s", data[-8:])
    if (magic != b"MURELSNP" or version != 1 or end != b".END"
            or len(data) != 32 + 28 * count + 8 or knd != kind.encode()):
        return None
    try:
        first = datetime.datetime.strptime(start_text.decode(), "%Y%m%d")
        last = datetime.datetime.strptime(last_text.decode(), "%Y%m%d")
    except ValueError:
        return None
    if not (start_text.isdigit() and last_text.isdigit()
            and first.year >= 1000):
        return None
    first, last = first.date(), last.date()
    if period_start(kind, first) != first or period_start(kind, last) != first:
        return None
    if first > start:
        return None
    entries = [struct.unpack("<7I", data[32 + 28 * i:60 + 28 * i])
               for i in range(count)]
    return {"earlier": first < start, "size": size}, entries


def top16(figures, index):
    ranked = sorted((f for f in figures if f[index] > 0),
                    key=lambda f: (-f[index], f[0]))
    rows = [(f[0], f[index]) for f in ranked[:16]]
    return rows + [(b"", 0)] * (16 - len(rows))


def run_period(kind, night, s, files):
    """One night of one period: updates `files` like the program does."""
    names = PERIODS[kind]
    date = day(night["date"])
    start = period_start(kind, date)
    size = record_bytes(night["size"])
    old = read_snapshot(files.get(names["snapshot"]), kind, start)
    if old is not None and old[0]["earlier"]:
        # A new period: the finished one's bulletins are kept.
        for ext in (".BBS", ".TXT"):
            if names["now"] + ext in files:
                files[names["last"] + ext] = files[names["now"] + ext]
    # Counted from the old entries only when they were taken from records
    # of tonight's size.
    usable = old is not None and old[0]["size"] == size
    entries = []
    figures = []
    for i, (name, calls, up, down) in enumerate(night["users"]):
        name = name.split(b"\0")[0][:35]
        now = (calls, up, down)
        key = name_key(name)
        if not usable:
            begin = now
        elif i < len(old[1]) and old[1][i][0] == key:
            entry = old[1][i]
            last = entry[4:7]
            begin = last if old[0]["earlier"] else entry[1:4]
            # A counter below its start or its last value was reset.
            begin = tuple(0 if n < b or n < l else b
                          for n, b, l in zip(now, begin, last))
        else:
            begin = (0, 0, 0)
        entries.append(struct.pack("<7I", key, *begin, *now))
        if name.lower() not in s["omit"]:
            figures.append((name,) + tuple(n - b for n, b in zip(now, begin)))
    files[names["snapshot"]] = (
        struct.pack("<8sHcx8s8sI", b"MURELSNP", 1, kind.encode(), ymd(start),
                    ymd(date), size)
        + b"".join(entries) + struct.pack("<I4s", len(entries), b".END"))

    active = [f for f in figures if any(f[1:])]
    case = {
        "lists": {"upload": top16(figures, 2), "download": top16(figures, 3),
                  "call": top16(figures, 1)},
        "totals": {"calls": sum(f[1] for f in figures),
                   "uploadKb": sum(f[2] for f in figures),
                   "downloadKb": sum(f[3] for f in figures),
                   "userCount": len(active)},
        "colors": dict(bulletins.DEFAULT_COLORS), "onExit": s["onExit"],
        "userName1": b" " * 36, "userName2": b" " * 36}
    word = names["word"]
    titles = tuple(b">> %s THIS %s <<" % (t, word)
                   for t in (b"UPLOADS", b"DOWNLOADS", b"CALLS", b"TOTALS"))
    files[names["now"] + ".BBS"] = bulletins.color_bulletin(case, titles)
    files[names["now"] + ".TXT"] = bulletins.plain_bulletin(case, titles)


def spoil(files, name, how):
    if how[0] == "remove":
        files.pop(name, None)
    elif how[0] == "garbage":
        files[name] = b"not a snapshot, only a few words of text\r\n"
    elif how[0] == "cut":
        files[name] = files[name][:int(how[1])]
    else:
        sys.exit(f"unknown spoil {how!r}")


def main():
    for case_txt in sorted(HERE.glob("*/case.txt")):
        case = read_case(case_txt)
        s = settings(case["config"])
        files = {}
        expected = case_txt.parent / "expected"
        shutil.rmtree(expected, ignore_errors=True)
        seen = {}
        for night in case["nights"]:
            seen[night["date"]] = seen.get(night["date"], 0) + 1
            for name, *how in night["spoil"]:
                spoil(files, name, how)
            for kind in ("W", "M"):
                if s[kind]:
                    run_period(kind, night, s, files)
            # A night's second run has its own folder, <date>-2.
            runs = seen[night["date"]]
            folder = expected / (night["date"] + (f"-{runs}" if runs > 1
                                                  else ""))
            for name in night["check"]:
                folder.mkdir(parents=True, exist_ok=True)
                (folder / name).write_bytes(files[name])
        print(f"wrote {expected.relative_to(HERE.parent.parent.parent)}")


if __name__ == "__main__":
    main()
