#!/usr/bin/env python3
"""Kills the real Kivara with SIGKILL at random moments while it is driven
through its window (xdotool), and checks after each kill what the next start
reads: the undo steps of the game played against the moves sent, games
doubled, deleted games back, play kept aside and the messages told.

  kill_test.py prepare HOME          an album (the first start's games) whose
                                     newest Quickie game is long: 3,000 undo
                                     steps cycled from steps the program wrote
  kill_test.py run HOME WORK SCENARIO KILLS [SEED]
                                     copies HOME to WORK and kills the program
                                     KILLS times in SCENARIO (see SCENARIOS)

Needs DISPLAY (an Xvfb of at least 560 x 800; the window sits at 0,0),
xdotool, and KIVARA_BIN (default build/bin/Kivara). Prints one JSON line per
kill and a summary line. A move is a tap on an empty cell of row 2 and one on
a keypad digit: two undo steps (a select and an answer), so a move older than
2 s at the kill that the next start does not read counts as lost."""
import glob, json, os, random, re, shutil, signal, subprocess, sys, time

import ctypes

BIN = os.environ.get("KIVARA_BIN", "build/bin/Kivara")
SCENARIOS = (
    "play_short", "play_long",      # killed during play
    "open_long",                    # 0-1 s after opening the long game (its history being built)
    "open_long_play",               # moves from the moment it opens, killed 0.5-5 s later
    "back_short", "back_long",      # 0-0.6 s after Back
    "close_long",                   # 0-1 s after the window is closed
    "delete",                       # 0-1 s after a game is deleted in the list
    "deleted_under_long",           # another program deletes the open long game's file; moves; kill
    "newer_before_open",            # another program's newer copy, then the game opened and played
    "newer_after_open",             # the same while the game is open
    "lowrev", "lowrev_header",      # a start joins a journal that names a lower revision than its file
)
LONG = ""  # the template's longest game


def close_window(window_id):
    """Asks the window to close as a window manager would (WM_DELETE_WINDOW)."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    d = x.XOpenDisplay(None)
    e = ClientMessage(type=33, window=window_id, format=32)  # 33: ClientMessage
    e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    e.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(d, window_id, 0, 0, ctypes.byref(e))
    x.XFlush(d)
    x.XCloseDisplay(d)


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=False)


def click(x, y):
    xdo("mousemove", x, y, "click", 1)


class App:
    def __init__(self, home):
        self.home = home
        self.folder = os.path.join(home, "Documents", "KivaraGames")
        self.proc = None
        self.n = 0

    def start(self):
        self.n += 1
        self.log = os.path.join(self.home, "..", os.path.basename(self.home) + f".log{self.n}")
        run = os.path.join(self.home, "run")
        os.makedirs(run, exist_ok=True)
        os.chmod(run, 0o700)
        env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=run, KIVARA_SELF_CHECK="1", QT_QPA_PLATFORM="xcb")
        self.proc = subprocess.Popen(["taskset", "-c", "2-15", BIN], env=env, stdout=open(self.log, "w"),
                                     stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while time.time() < deadline:
            if "start-up done" in open(self.log, errors="replace").read():
                time.sleep(0.5)
                return
            if self.proc.poll() is not None:
                raise RuntimeError("Kivara ended: " + open(self.log, errors="replace").read()[-2000:])
            time.sleep(0.05)
        raise RuntimeError("no start-up done")

    def kill(self):
        t = time.time()
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()
        return t

    def told(self):
        """What the killed run and the start after it told (standard error)."""
        lines = []
        for n in (self.n - 1, self.n):
            path = os.path.join(self.home, "..", os.path.basename(self.home) + f".log{n}")
            if n > 0 and os.path.exists(path):
                lines += [l for l in open(path, errors="replace").read().splitlines()
                          if not l.startswith("queue ") and
                          re.search(r"kept|damaged|GameFiles|could not|Could not|another program", l)]
        return lines


def undo_len(folder, uuid):
    p = os.path.join(folder, uuid + ".kvrjson")
    if not os.path.exists(p):
        return None
    return len(json.load(open(p))["undoStack"])


def uuids_in(folder):
    seen = {}
    for p in glob.glob(os.path.join(folder, "*.kvrjson")):
        try:
            u = json.load(open(p))["uuid"]
        except Exception:
            u = "unreadable:" + p
        seen.setdefault(u, []).append(p)
    return seen


def damaged(folder):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "*.damaged*")))


# --- The screens (window 560 x 800 at 0,0)
DELETE_BUTTON = (420, 426)  # the confirmation's "Delete"


def home_to_quickie():
    click(200, 90); time.sleep(0.6)   # Square
    click(200, 90); time.sleep(0.6)   # Quickie


def home_to_easy():
    click(200, 90); time.sleep(0.6)
    click(200, 163); time.sleep(0.6)


def open_card(i):  # from the list: the card, then the board of the slideshow
    click(100 + 180 * i, 150); time.sleep(0.8)
    click(280, 360)


def back():
    click(25, 27)


moves_sent = []
counter = [0]


def move():
    # Two cells in turn, each given another digit than its last: every move
    # is a select and an answer, two undo steps.
    n = counter[0]
    counter[0] += 1
    c = 2 if n % 2 == 0 else 4  # row 1: empty in both games played
    d = 1 + (n // 2) % 9
    click(47 + 58 * c, 188)
    click(49 + 58 * (d - 1), 670)
    moves_sent.append(time.time())


def play_until(t_end):
    while time.time() < t_end:
        move()


def newer_copy(folder, uuid, extra=2):
    """Another program's newer copy: two more steps, revision + 1, written to
    a temporary and renamed over the file."""
    p = os.path.join(folder, uuid + ".kvrjson")
    d = json.load(open(p))
    d["undoStack"] = d["undoStack"] + d["undoStack"][-extra:]
    d["revision"] = d["revision"] + 1
    tmp = os.path.join(os.path.dirname(folder), "other-program.tmp")
    open(tmp, "w").write(json.dumps(d, separators=(",", ":")))
    os.rename(tmp, p)
    return len(d["undoStack"])


def prepare(home):
    """A first start's album; its newest Quickie game played 20 moves through
    the window, then made long by cycling the steps the program wrote."""
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    app = App(home)
    app.start()
    home_to_quickie(); open_card(0); time.sleep(1.5)
    play_until(time.time() + 5)
    time.sleep(3)
    app.kill()
    app.start()  # joins what a journal holds
    app.kill()
    games = [json.load(open(p)) for p in glob.glob(os.path.join(app.folder, "*.kvrjson"))]
    played = max(games, key=lambda g: len(g["undoStack"]))
    steps = played["undoStack"]
    played["undoStack"] = [steps[i % len(steps)] for i in range(3000)]
    played["created"] = "2999-01-01T00:00:00.000"  # the first card of its list
    open(os.path.join(app.folder, played["uuid"] + ".kvrjson"), "w").write(json.dumps(played, separators=(",", ":")))
    for leftover in glob.glob(os.path.join(home, "*.log*")) + [os.path.join(app.folder, ".kivara.lock")]:
        if os.path.exists(leftover):
            os.remove(leftover)
    shutil.rmtree(os.path.join(home, "run"), ignore_errors=True)
    print("long game", played["uuid"], "of", len(played["undoStack"]), "steps")


def main():
    global LONG
    if sys.argv[1] == "prepare":
        return prepare(os.path.abspath(sys.argv[2]))
    template, home, scenario, kills = sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    rng = random.Random(int(sys.argv[6]) if len(sys.argv) > 6 else None)
    folder = os.path.join(template, "Documents", "KivaraGames")
    LONG = max((json.load(open(p)) for p in glob.glob(os.path.join(folder, "*.kvrjson"))),
               key=lambda g: len(g["undoStack"]))["uuid"]
    shutil.rmtree(home, ignore_errors=True)
    shutil.copytree(template, home, symlinks=True)
    app = App(home)
    app.start()
    rows = []
    for k in range(kills):
        moves_sent.clear()
        game = LONG if "long" in scenario or scenario.startswith(("deleted", "newer", "lowrev")) else None
        before_uuids = uuids_in(app.folder)
        if game is None and scenario != "delete":
            # the short game: the Quickie list's second card
            quick = sorted((json.load(open(ps[0]))["created"], u) for u, ps in before_uuids.items()
                           if u != LONG and json.load(open(ps[0]))["difficulty"] == 0 and
                           json.load(open(ps[0]))["mapType"] == 0 and json.load(open(ps[0]))["adjType"] == 0)
            game = quick[-1][1]
        base = undo_len(app.folder, game) if game else None
        expected_floor = base  # steps the next start must read at least
        deleted = None
        note = ""
        if scenario in ("settled_short", "settled_long"):
            # the check of the check: every move has 4 s to reach the disk
            home_to_quickie(); open_card(0 if game == LONG else 1); time.sleep(2.5 if game == LONG else 1)
            play_until(time.time() + rng.uniform(2.0, 8.0))
            time.sleep(4)
            t = app.kill()
        elif scenario in ("play_short", "play_long"):
            home_to_quickie(); open_card(0 if game == LONG else 1); time.sleep(2.5 if game == LONG else 1)
            t_kill = time.time() + rng.uniform(2.0, 8.0)
            play_until(t_kill)
            t = app.kill()
        elif scenario == "open_long":
            home_to_quickie(); open_card(0)
            time.sleep(rng.uniform(0.0, 1.0))
            t = app.kill()
        elif scenario == "open_long_play":
            home_to_quickie(); open_card(0); time.sleep(0.3)
            play_until(time.time() + rng.uniform(0.5, 5.0))
            t = app.kill()
        elif scenario in ("back_short", "back_long"):
            home_to_quickie(); open_card(0 if game == LONG else 1); time.sleep(2.5 if game == LONG else 1)
            play_until(time.time() + rng.uniform(1.0, 5.0))
            time.sleep(rng.uniform(0.0, 2.5))
            back()
            time.sleep(rng.uniform(0.0, 0.6))
            t = app.kill()
        elif scenario == "close_long":
            home_to_quickie(); open_card(0); time.sleep(2.5)
            play_until(time.time() + rng.uniform(1.0, 5.0))
            time.sleep(rng.uniform(0.0, 2.5))
            win = subprocess.run(["xdotool", "search", "--pid", str(app.proc.pid), "--name", "Kivara"],
                                 capture_output=True, text=True).stdout.split()
            for w in win:
                close_window(int(w))
            time.sleep(rng.uniform(0.0, 1.0))
            t = app.kill()
        elif scenario == "delete":
            home_to_easy()
            easy = {u for u, ps in before_uuids.items() if json.load(open(ps[0]))["difficulty"] == 1 and
                    json.load(open(ps[0]))["mapType"] == 0 and json.load(open(ps[0]))["adjType"] == 0}
            xdo("mousemove", 100, 150, "mousedown", 1); time.sleep(1.0); xdo("mouseup", 1); time.sleep(0.6)
            click(*DELETE_BUTTON)
            time.sleep(rng.uniform(0.0, 1.0))
            t = app.kill()
            deleted = easy
        elif scenario == "deleted_under_long":
            home_to_quickie(); open_card(0); time.sleep(2.5)
            play_until(time.time() + rng.uniform(1.0, 3.0))
            time.sleep(0.5)
            os.remove(os.path.join(app.folder, LONG + ".kvrjson"))
            play_until(time.time() + rng.uniform(2.0, 5.0))
            time.sleep(rng.uniform(0.0, 3.0))
            t = app.kill()
        elif scenario == "newer_before_open":
            expected_floor = newer_copy(app.folder, LONG)
            time.sleep(0.3)
            home_to_quickie(); open_card(0); time.sleep(2.5)
            play_until(time.time() + rng.uniform(2.0, 6.0))
            time.sleep(rng.uniform(0.0, 3.0))
            t = app.kill()
        elif scenario == "newer_after_open":
            home_to_quickie(); open_card(0); time.sleep(2.5)
            play_until(time.time() + rng.uniform(1.0, 3.0))
            time.sleep(2.5)  # the journal holds them
            # the other program's copy of the file as it is on disk now
            expected_floor = newer_copy(app.folder, LONG)
            moves_sent.clear()  # moves before the other program's copy give way to it
            time.sleep(0.3)
            play_until(time.time() + rng.uniform(2.0, 5.0))
            time.sleep(rng.uniform(0.0, 3.0))
            t = app.kill()
        elif scenario in ("lowrev", "lowrev_header"):
            home_to_quickie(); open_card(0); time.sleep(2.5)
            play_until(time.time() + rng.uniform(2.0, 5.0))
            time.sleep(2.5)
            t = app.kill()
            jp = os.path.join(app.folder, LONG + ".kvrplay")
            if os.path.exists(jp) and scenario == "lowrev_header":
                # one changed digit: the journal's header names the revision below its file's
                lines = open(jp, "rb").read().split(b"\n", 1)
                head = re.sub(rb'"revision":(\d+)', lambda m: b'"revision":%d' % (int(m.group(1)) - 1), lines[0], count=1)
                open(jp + ".tmp", "wb").write(head + b"\n" + lines[1])
                os.rename(jp + ".tmp", jp)
                note = "journal header revision lowered"
            elif os.path.exists(jp):
                # another machine's whole write arrives: the file's revision raised
                p = os.path.join(app.folder, LONG + ".kvrjson")
                text = open(p).read()
                text2 = re.sub(r'"revision":(\d+)\}$', lambda m: '"revision":%d}' % (int(m.group(1)) + 1), text)
                open(p + ".tmp", "w").write(text2)
                os.rename(p + ".tmp", p)
                note = "file revision raised under journal"
            else:
                note = "no journal at kill"
        else:
            raise SystemExit("unknown scenario " + scenario)
        old_moves = sum(1 for s in moves_sent if s < t - 2.0)
        app.start()
        after = uuids_in(app.folder)
        got = undo_len(app.folder, game) if game else None
        want = None if expected_floor is None else expected_floor + 2 * old_moves
        # one step of slack: a select of the cell already selected adds none
        lost = 0 if want is None or (got is not None and got >= want - 1) else (want - (got or 0)) // 2
        row = {
            "scenario": scenario, "kill": k, "moves_sent": len(moves_sent), "moves_older_2s": old_moves,
            "steps_before": base, "steps_floor": want, "steps_read": got, "moves_lost_older_2s": lost,
            "doubled": sum(1 for ps in after.values() if len(ps) > 1) + len([u for u in after if u.startswith("unreadable")]),
            "deleted_back": 0, "damaged": damaged(app.folder), "told": app.told(), "note": note,
        }
        if deleted is not None:
            gone = deleted - set(after)
            row["deleted_uuids"] = sorted(gone)
            row["deleted_back"] = 0 if gone else 1
        if os.path.exists(os.path.join(app.folder, LONG + ".kvrplay")):
            row["journal_left"] = True
        print(json.dumps(row), flush=True)
        rows.append(row)  # the start checked opens at the home screen, for the next kill
    app.kill()
    print(json.dumps({"summary": scenario, "kills": len(rows), "moves_lost_older_2s": sum(r["moves_lost_older_2s"] for r in rows),
                      "doubled": sum(r["doubled"] for r in rows), "deleted_back": sum(r["deleted_back"] for r in rows),
                      "drops": sum(1 for r in rows if r["moves_lost_older_2s"] or r["damaged"]),
                      "drops_told": sum(1 for r in rows if (r["moves_lost_older_2s"] or r["damaged"]) and r["told"])}))


if __name__ == "__main__":
    main()
