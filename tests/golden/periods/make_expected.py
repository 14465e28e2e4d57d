#!/usr/bin/env python3
"""Writes the expected period files of every case folder here.

    python3 tests/golden/periods/make_expected.py

The independent check of Weekly On and Monthly On: it replays each case's
nights, keeps its own model of the board's snapshot files (murel.wks and
murel.wkl, murel.mos and murel.mol) as the bytes the man page describes, works out every user's figures for the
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
    "W": {"starts": "murel.wks", "lastRun": "murel.wkl", "now": "MurelWk",
          "last": "MurelLw", "word": b"WEEK"},
    "M": {"starts": "murel.mos", "lastRun": "murel.mol", "now": "MurelMo",
          "last": "MurelLm", "word": b"MONTH"},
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
    """64-bit FNV-1a over the name's little-endian 64-bit words, NUL-padded,
    from the offset basis xor the name's length, folded to 32 bits."""
    key = 0xCBF29CE484222325 ^ len(name)
    padded = name + b"\0" * (-len(name) % 8)
    for (word,) in struct.iter_unpack("<Q", padded):
        key = ((key ^ word) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return (key ^ (key >> 32)) & 0xFFFFFFFF


def record_bytes(size_code):
    return 180 if size_code == 0 else 20 * size_code


def dates_fit(kind, first_text, taken_text, last_text=None):
    """Whether the header's dates are real days of one period that begins
    on its first day."""
    texts = [first_text, taken_text] + ([last_text] if last_text else [])
    try:
        days = [datetime.datetime.strptime(t.decode(), "%Y%m%d").date()
                for t in texts]
    except ValueError:
        return False
    if not all(t.isdigit() for t in texts) or days[0].year < 1000:
        return False
    first = days[0]
    return all(period_start(kind, d) == first for d in days)


def varint(value):
    """A number of the last-run file: 7 bits a byte, low first, the top bit
    set on all but the last."""
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def read_varint(data, at):
    """The number at `at` and where it ends; None when it does not end
    within five bytes or the data."""
    value = 0
    for i in range(5):
        if at + i >= len(data):
            return None
        value |= (data[at + i] & 0x7F) << (7 * i)
        if data[at + i] < 0x80:
            return value, at + i + 1
    return None


def read_starts(data, kind, start):
    """The start snapshot, or None when it cannot be used."""
    if data is None or len(data) < 36:
        return None
    magic, version, knd, first, taken, size, count = struct.unpack(
        "<8sHcx8s8sII", data[:36])
    if (magic != b"MURELSNP" or version != 1 or knd != kind.encode()
            or len(data) != 36 + 16 * count
            or not dates_fit(kind, first, taken) or first > ymd(start)):
        return None
    return {"first": first, "taken": taken, "size": size,
            "entries": [struct.unpack("<4I", data[36 + 16 * i:52 + 16 * i])
                        for i in range(count)]}


def read_last_run(data, kind, starts):
    """The last-run file by record position as (key, start counters, last
    counters), or None when it cannot be used with `starts`. Entries that
    stop decoding end it there."""
    if data is None or len(data) < 48:
        return None
    count, end = struct.unpack("<I4s", data[-8:])
    if end != b".END" or not 4 * count <= len(data) - 48 <= 39 * count:
        return None
    magic, version, knd, first, taken, last, size = struct.unpack(
        "<8sHcx8s8s8sI", data[:40])
    if (magic != b"MURELLST" or version != 2 or knd != kind.encode()
            or not dates_fit(kind, first, taken, last)
            or (first, taken, size) != (starts["first"], starts["taken"],
                                        starts["size"])):
        return None
    entries = {}
    body = data[40:-8]
    at = 0
    position = 0
    for _ in range(count):
        numbers = []
        got = read_varint(body, at)
        if got is None:
            break
        skip, at = got
        position += skip >> 1
        if skip & 1:
            if at + 4 > len(body):
                break
            key = struct.unpack("<I", body[at:at + 4])[0]
            at += 4
            wanted = 6
        else:
            if position >= len(starts["entries"]):
                break
            key = starts["entries"][position][0]
            numbers = list(starts["entries"][position][1:])
            wanted = 3
        for _ in range(wanted):
            got = read_varint(body, at)
            if got is None:
                break
            value, at = got
            numbers.append(value)
        if len(numbers) < 6:
            break
        begin = tuple(numbers[:3])
        entries[position] = (key,) + begin + tuple(
            b + r for b, r in zip(begin, numbers[3:]))
        position += 1
    return entries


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
    starts = read_starts(files.get(names["starts"]), kind, start)
    last_run = None
    mode = "now"
    if starts is not None:
        last_run = read_last_run(files.get(names["lastRun"]), kind, starts)
        mode = "same" if starts["first"] == ymd(start) else "new"
        if mode == "new":
            # A new period: the finished one's bulletins are kept.
            for ext in (".BBS", ".TXT"):
                if names["now"] + ext in files:
                    files[names["last"] + ext] = files[names["now"] + ext]
            # Without the last run's counters the old period's end is
            # unknown.
            if last_run is None:
                mode = "now"
        # Counted from the old files only when they were taken from records
        # of tonight's size.
        if starts["size"] != size:
            mode = "now"
    last_run = last_run or {}
    writes_starts = mode != "same"
    taken = ymd(date) if writes_starts else starts["taken"]
    start_entries = []
    last_entries = []
    figures = []
    next_position = 0
    for i, (name, calls, up, down) in enumerate(night["users"]):
        name = name.split(b"\0")[0][:35]
        now = (calls, up, down)
        key = name_key(name)
        old_start = None
        if mode == "now":
            begin = now
        else:
            if i < len(starts["entries"]):
                old_start = starts["entries"][i]
            if i in last_run:
                counted = last_run[i]
            elif old_start is not None:
                counted = old_start + old_start[1:]
            else:
                counted = None
            if counted is not None and counted[0] == key:
                last = counted[4:7]
                begin = last if mode == "new" else counted[1:4]
                # A counter below its start or its last value was reset.
                begin = tuple(0 if n < b or n < l else b
                              for n, b, l in zip(now, begin, last))
            else:
                begin = (0, 0, 0)
        if writes_starts:
            start_entries.append(struct.pack("<4I", key, *begin))
            own = False
        else:
            own = (old_start is None or old_start[0] != key
                   or old_start[1:] != begin)
        if own or now != begin:
            entry = varint((i - next_position) * 2 + own)
            if own:
                entry += struct.pack("<I", key) + b"".join(
                    varint(b) for b in begin)
            last_entries.append(entry + b"".join(
                varint(n - b) for n, b in zip(now, begin)))
            next_position = i + 1
        if name.lower() not in s["omit"]:
            figures.append((name,) + tuple(n - b for n, b in zip(now, begin)))
    if writes_starts:
        files[names["starts"]] = (
            struct.pack("<8sHcx8s8sII", b"MURELSNP", 1, kind.encode(),
                        ymd(start), taken, size, len(start_entries))
            + b"".join(start_entries))
    files[names["lastRun"]] = (
        struct.pack("<8sHcx8s8s8sI", b"MURELLST", 2, kind.encode(),
                    ymd(start), taken, ymd(date), size)
        + b"".join(last_entries)
        + struct.pack("<I4s", len(last_entries), b".END"))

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
