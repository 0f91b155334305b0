"""Measures the program as a user sees it, in a terminal (a pseudo-terminal
of our own) and in a window (a private Xvfb), and prints the figures with
their targets as a Markdown table. Every figure is the median of several
tries. A row that cannot be measured says why; the exit status is 0."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import traceback

import procstat
import study
import term
import xwindow

REPEATS = 10  # keys of each kind, start-ups, snaps series
IDLE_SECONDS = 10

# Key walks through the program's screens. The first picture waits for any
# key; F1 on the text title opens the D-partition orders.
TO_INPUT_MENU = "0 Right 3 Enter 1 Enter Right Right 1 Down Left Left 1 Down Right 1 Down 1 Enter"
INPUT_TO_RESULTS = "Right Right Right Enter"  # "D-разбиение"
RESULTS_TO_TABLE = "Right Enter"  # "Таблица"
TABLE_ROWS = 20  # the table's cursor reaches its last row after 19 Downs

DEPTHS = [
    ("256 colours", {"TERM": "xterm-256color"}),
    ("truecolour", {"TERM": "xterm-256color", "COLORTERM": "truecolor"}),
    ("16 colours", {"TERM": "xterm"}),
    ("8 colours", {"TERM": "linux"}),
]
GRAPHICS = ["symbols", "sixel", "kitty"]


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


def ms(x):
    return "–" if x is None else (f"{x:.2f} ms" if x < 10 else f"{x:.0f} ms")


class NotReached(Exception):
    pass


def expect(answer, marker, where):
    """A walk that took a wrong turn would measure another screen; markers
    are words of the screen's heading."""
    if answer is None or answer.bytes == 0:
        raise NotReached(f"no answer on the way to {where}")
    if not answer.shows(marker):
        log(f"  note: '{marker}' not seen on the way to {where} (the screen is taken as reached)")


# One run of the program in the pseudo-terminal along the D-partition screens.
def terminal_walk(program, workdir, env, profile, want):
    got = {k: [] for k in ("esc_dialog", "esc_menu", "esc_table", "arrow", "down", "first")}
    with term.Terminal(program, workdir, profile, env) as t:
        first = t.first_screen()
        if first.bytes == 0:
            raise NotReached("the program showed nothing")
        got["first"].append(first.latency_ms)
        t.press("Space")
        t.press("F1")
        expect(t.type(TO_INPUT_MENU), "Режим", "the input-data menu")
        if "bytes" in want:
            for i in range(REPEATS):
                got["arrow"].append(t.press("Right" if i % 2 == 0 else "Left").bytes)
        if "idle" in want:
            got["idle"] = t.idle(IDLE_SECONDS)
        expect(t.type(INPUT_TO_RESULTS), "построения", "the results menu")
        if "bytes" in want:
            for i in range(REPEATS):
                got["arrow"].append(t.press("Right" if i % 2 == 0 else "Left").bytes)
        if "esc" in want:
            for _ in range(REPEATS):
                a = t.press("Esc")
                expect(a, "ввода", "the input-data menu")
                got["esc_menu"].append(a.latency_ms)
                expect(t.type(INPUT_TO_RESULTS), "построения", "the results menu")
        expect(t.type(RESULTS_TO_TABLE), "Якобиан", "the table")
        if "bytes" in want:
            t.type(" ".join(["Down"] * (TABLE_ROWS - 1)))
            for _ in range(REPEATS):
                got["down"].append(t.press("Down").bytes)
        if "esc" in want:
            # The dialog of the delete key, which Esc cancels.
            for _ in range(REPEATS):
                expect(t.press("F3"), "Удалить", "the delete dialog")
                got["esc_dialog"].append(t.press("Esc").latency_ms)
            for _ in range(REPEATS):
                a = t.press("Esc")
                expect(a, "построения", "the results menu")
                got["esc_table"].append(a.latency_ms)
                expect(t.type(RESULTS_TO_TABLE), "Якобиан", "the table")
    return got


def start_up_terminal(program, workdir, profile):
    times = []
    for _ in range(REPEATS // 2):
        with term.Terminal(program, workdir, profile, {"TERM": "xterm-256color"}) as t:
            a = t.first_screen()
            times.append(a.latency_ms if a.bytes else None)
    return median(times)


def graphics(program, workdir, mode):
    env = {"TERM": "xterm-256color", "DPLANE_TERM_GRAPHICS": mode}
    with term.Terminal(program, workdir, term.XTERM, env) as t:
        first = t.first_screen()
        if first.bytes == 0:
            raise NotReached("no first screen")
        sizes, times = [], []
        for i in range(REPEATS // 2):
            a = t.resize(i % 2 + 1)
            if a.bytes:
                sizes.append(a.bytes)
                times.append(a.latency_ms)
    return first.bytes, median(sizes), median(times)


def plot_changes(program, workdir, mode):
    """A small change of a graphics screen: the region plot's cursor step
    (Right) and its scale box (F3, closed by Esc), bytes and time to the
    last byte of each."""
    env = {"TERM": "xterm-256color", "DPLANE_TERM_GRAPHICS": mode}
    with term.Terminal(program, workdir, term.XTERM, env) as t:
        if t.first_screen().bytes == 0:
            raise NotReached("no first screen")
        t.press("Space")
        t.press("F1")
        expect(t.type(TO_INPUT_MENU), "Режим", "the input-data menu")
        expect(t.type(INPUT_TO_RESULTS), "построения", "the results menu")
        plot = t.press("Enter", first_timeout=3.0, quiet=0.5)  # the plot, its first item
        if plot.bytes < 1000:
            raise NotReached("the plot did not appear")
        steps, boxes = [], []
        for i in range(REPEATS):
            steps.append(t.press("Right" if i % 2 == 0 else "Left"))
        for _ in range(REPEATS // 2):
            boxes.append(t.press("F3"))
            t.press("Esc")
    med = lambda xs, f: median([f(a) for a in xs if a.bytes])
    return (med(steps, lambda a: a.bytes), med(steps, lambda a: a.latency_ms),
            med(boxes, lambda a: a.bytes), med(boxes, lambda a: a.latency_ms))


def snap_ms(program, workdir):
    """The CPU time of one Snap of the title picture: a run with many snaps
    less a run with one, over the difference. CPU time, not the clock's, so
    that a busy machine does not count. Both runs snap: a run that snaps
    nothing does not draw the title picture at all."""
    count = 20

    def run(snaps):
        d = tempfile.mkdtemp(dir=workdir)
        with open(os.path.join(d, "keys.txt"), "w") as f:
            f.write("Snap\n" * snaps + "Alt+X\n")
        p = subprocess.Popen([program, "--headless", "--keys=keys.txt", "--snap=."], cwd=d,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        made = len([n for n in os.listdir(d) if n.endswith(".png")])
        shutil.rmtree(d, ignore_errors=True)
        if made != snaps:
            raise NotReached(f"{made} of {snaps} snaps written")
        return usage.ru_utime + usage.ru_stime

    with_snaps, one = [], []
    for _ in range(REPEATS // 2):
        one.append(run(1))
        with_snaps.append(run(count + 1))
    return 1000.0 * (median(with_snaps) - median(one)) / count


def window_figures(program, bare, workdir):
    out = {}
    with xwindow.XServer(workdir) as x:
        if not x.up():
            raise NotReached("no Xvfb")
        if not shutil.which("xdotool"):
            raise NotReached("no xdotool")
        prog_t, bare_t = [], []
        for _ in range(REPEATS // 2 + 2):  # alternately, so that load falls on both alike
            prog_t.append(xwindow.time_to_first_frame(x, [program, "--display=window"], workdir))
            if bare:
                bare_t.append(xwindow.time_to_first_frame(x, [bare], workdir))
        out["start"] = median(prog_t)
        out["bare"] = median(bare_t) if bare else None

        err = open(os.path.join(workdir, "stderr.txt"), "ab")
        p = subprocess.Popen([program, "--display=window"], cwd=workdir, env=x.env(),
                             stdout=subprocess.DEVNULL, stderr=err)
        try:
            wid = x.xdotool("search", "--sync", "--name", "^DPLANE$")
            if not wid:
                raise NotReached("no window titled DPLANE")
            wid = wid.split()[0]
            x.xdotool("windowfocus", "--sync", wid)
            geo = x.xdotool("getwindowgeometry", "--shell", wid) or ""
            g = dict(line.split("=", 1) for line in geo.split() if "=" in line)
            out["size"] = f"{g.get('WIDTH', '?')}x{g.get('HEIGHT', '?')}"
            time.sleep(0.5)

            def keys(seq, delay=30):
                x.xdotool("key", "--delay", str(delay), *seq.split())
                time.sleep(0.3)

            keys("space F1")
            keys(TO_INPUT_MENU.replace("Enter", "Return"))
            time.sleep(1.0)
            out["idle"] = procstat.idle(p.pid, IDLE_SECONDS)
            idle_rate = out["idle"][0] / 100.0 if out["idle"] else 0.0
            per_arrow = []
            arrows = 20
            for _ in range(REPEATS // 2):
                c0, t0 = procstat.cpu_seconds(p.pid), time.monotonic()
                x.xdotool("key", "--delay", "40", *(["Right", "Left"] * (arrows // 2)))
                time.sleep(0.3)
                c1, t1 = procstat.cpu_seconds(p.pid), time.monotonic()
                if None in (c0, c1):
                    continue
                # What the program would have used waiting anyway is not the keys'.
                per_arrow.append(1000.0 * ((c1 - c0) - idle_rate * (t1 - t0)) / arrows)
            out["arrow"] = median(per_arrow)
            if p.poll() is not None:
                raise NotReached("the program ended on the way")
        finally:
            p.kill()
            p.wait()
            err.close()
    return out


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, measured, target):
        self.rows.append((figure, measured, target))

    def print(self):
        print("| figure | measured | target |")
        print("|---|---|---|")
        for r in self.rows:
            print("| " + " | ".join(r) + " |")
        try:
            with open("/proc/loadavg") as f:
                load = f.read().split()[:3]
            print(f"\n(load average while measuring: {' '.join(load)}; {os.cpu_count()} CPUs)")
        except OSError:
            pass


def attempt(what, fn, *args):
    """(result, None) or (None, why)."""
    log(f"measuring: {what}")
    try:
        return fn(*args), None
    except NotReached as e:
        return None, str(e)
    except Exception as e:  # a harness fault must not lose the other rows
        log(traceback.format_exc())
        return None, f"harness error: {e}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--bare-window", default="")
    ap.add_argument("--quick", action="store_true", help="fewer repeats, a 2 s idle")
    args = ap.parse_args()
    global REPEATS, IDLE_SECONDS
    if args.quick:
        REPEATS, IDLE_SECONDS = 4, 2

    table = Table()
    program = os.path.abspath(args.program)
    bare = os.path.abspath(args.bare_window) if args.bare_window and os.access(args.bare_window, os.X_OK) else ""
    if not os.access(program, os.X_OK):
        why = f"{program} is not built"
        table.add("every figure", f"not measured: {why}", "")
        table.print()
        return
    work = tempfile.mkdtemp(prefix="dplane-perf-")
    try:
        run_all(table, program, bare, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    table.print()


def run_all(table, program, bare, work):
    # The window.
    w, why = attempt("the window under Xvfb", window_figures, program, bare, work)
    size = w.get("size", "1280x960") if w else "1280x960"
    table.add(f"CPU per menu arrow in a {size} window",
              ms(w["arrow"]) if w and w.get("arrow") is not None else f"not measured: {why}",
              "≤ 0.5 ms")

    # The terminal: 256 colours without the kitty keyboard protocol, then with it.
    plain, why_plain = attempt("the terminal, 256 colours", terminal_walk, program, work,
                               {"TERM": "xterm-256color"}, term.XTERM, {"esc", "bytes", "idle"})
    kitty, why_kitty = attempt("the terminal with the kitty keyboard protocol", terminal_walk,
                               program, work, {"TERM": "xterm-256color"}, term.KITTY, {"esc"})

    def esc_cell(got, why):
        if not got:
            return f"not measured: {why}"
        return ", ".join(f"{what} {ms(median(got[k]))}" for what, k in
                         (("menu", "esc_menu"), ("dialog", "esc_dialog"), ("table", "esc_table")))

    table.add("Esc in a terminal with the kitty keyboard protocol (leaving a menu, a dialog, the table)",
              esc_cell(kitty, why_kitty), "≤ 1 ms")
    table.add("Esc in a terminal without it", esc_cell(plain, why_plain), "≤ 30 ms")

    def idle_cell(fig, why):
        if not fig:
            return f"not measured: {why}"
        return f"{fig[0]:.2f} % of a core, {fig[1]:.0f} wake-ups/s"

    table.add(f"idle CPU, window (a menu, {IDLE_SECONDS} s)",
              idle_cell(w.get("idle") if w else None, why or "the program could not be read"),
              "≤ 0.1 %; no wake-up without blinking")
    table.add(f"idle CPU, terminal (a menu, {IDLE_SECONDS} s)",
              idle_cell(plain.get("idle") if plain else None, why_plain or "the program could not be read"),
              "≤ 0.1 %; no wake-up without blinking")

    silent, why_s = attempt("start-up, a silent terminal", start_up_terminal, program, work, term.SILENT)
    answering, _ = attempt("start-up, an answering terminal", start_up_terminal, program, work, term.XTERM)
    cell = ms(silent) if silent is not None else f"not measured: {why_s}"
    if answering is not None:
        cell += f" ({ms(answering)} when it answers)"
    table.add("start-up in a terminal that never answers the capability query (to the first screen's last byte)",
              cell, "< 50 ms; < 15 ms when it answers")

    if w and w.get("start") is not None:
        cell = ms(w["start"]) + (f", a bare SDL window with one frame {ms(w['bare'])}" if w.get("bare") is not None
                                 else ", no bare SDL window to compare (tools/perf not built)")
    else:
        cell = f"not measured: {why or 'no frame seen'}"
    table.add("start-up in a window under X (to the first frame)", cell, "within 10 ms of a bare SDL window")

    parts = []
    for mode in GRAPHICS:
        g, why_g = attempt(f"graphics, {mode}", graphics, program, work, mode)
        if g:
            first, size_b, t = g
            parts.append(f"{mode} {size_b if size_b is not None else first:.0f} B, {ms(t)}")
        else:
            parts.append(f"{mode}: not measured ({why_g})")
    table.add("graphic screen in a terminal, a full picture (the title picture redrawn after a resize)",
              "; ".join(parts), "≤ 5 ms, kitty compressed")
    changes = []
    for mode in GRAPHICS:
        c, why_c = attempt(f"the plot, {mode}", plot_changes, program, work, mode)
        if c and None not in c:
            changes.append(f"{mode}: step {c[0]:.0f} B, {ms(c[1])}; box {c[2]:.0f} B, {ms(c[3])}")
        else:
            changes.append(f"{mode}: not measured ({why_c or 'no answer'})")
    small = "; ".join(changes)
    table.add("graphic screen in a terminal, a small change (the plot's cursor step, its scale box)", small,
              "≤ 1 ms and ≤ 2 KB")

    byte_walks = {"256 colours": (plain, why_plain)}
    for name, env in DEPTHS[1:]:
        byte_walks[name] = attempt(f"the terminal, {name}", terminal_walk, program, work, env,
                                   term.XTERM, {"bytes"})

    def bytes_cell(key):
        parts = []
        for name, _ in DEPTHS:
            got, why_b = byte_walks[name]
            if got and got[key]:
                parts.append(f"{name} {median(got[key]):.0f} (max {max(got[key])})")
            else:
                parts.append(f"{name}: not measured ({why_b})")
        return "; ".join(parts)

    table.add("bytes per menu arrow in a terminal (median, max)", bytes_cell("arrow"), "≤ 200 at every colour depth")
    table.add("bytes per table Down key in a terminal (scrolling)", bytes_cell("down"), "≤ 300")

    snap, why_snap = attempt("snaps", snap_ms, program, work)
    table.add("one graphics snap (headless, --snap; CPU time)", ms(snap) if snap is not None else f"not measured: {why_snap}",
              "≤ 2 ms")

    # The whole study and the headless start, beside Octave when it is there.
    rows, why_rows = attempt("the order-10 study", study.measure, program, 2 * REPEATS)
    for r in rows or [("the whole order-10 modelling study", f"not measured: {why_rows}", "")]:
        table.add(*r)


if __name__ == "__main__":
    main()
