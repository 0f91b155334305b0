"""A pseudo-terminal that runs the program, answers its queries as a chosen
kind of terminal would, types keys as that terminal sends them and times
each key to the last byte of the program's answer."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import time

# How the terminal answers what the program asks.
SILENT = "silent"  # answers nothing, as some terminals and serial lines
XTERM = "xterm"  # device attributes, window sizes; no kitty keyboard protocol
KITTY = "kitty"  # all of the above and the kitty keyboard protocol

ROWS, COLS = 25, 80
CELL_W, CELL_H = 8, 16

# Output the harness reacts to. The graphics query is matched only when
# short, so that a picture's payload is never scanned as one.
_QUERIES = re.compile(
    rb"\x1b\[(?P<da1>0?c)"
    rb"|\x1b\[\?(?P<kbq>)u"
    rb"|\x1b\[>(?P<push>\d*)u"
    rb"|\x1b\[<(?P<pop>\d*)u"
    rb"|\x1b\[=(?P<set>\d*)(?:;(?P<setmode>\d*))?u"
    rb"|\x1b_G(?P<gq>[^\x1b;]{0,200});[^\x1b]{0,64}\x1b\\"
    rb"|\x1b\[(?P<winop>1[468])t"
    rb"|\x1b\[(?P<dsr>6)n"
    rb"|\x1b\[>(?P<xtv>0?)q"
    rb"|\x1b\[\?(?P<decrqm>\d+)\$p"
)
_SCAN_KEEP = 512

_TPUT_NAMES = {
    "Right": "kcuf1",
    "Left": "kcub1",
    "Down": "kcud1",
    "Up": "kcuu1",
    "F1": "kf1",
    "F2": "kf2",
    "F3": "kf3",
}
_LEGACY_DEFAULTS = {
    "Right": b"\x1b[C",
    "Left": b"\x1b[D",
    "Down": b"\x1b[B",
    "Up": b"\x1b[A",
    "F1": b"\x1bOP",
    "F2": b"\x1bOQ",
    "F3": b"\x1bOR",
}
_PLAIN = {"Enter": (b"\r", 13), "Esc": (b"\x1b", 27), "Space": (b" ", 32)}

_terminfo_cache = {}


def _terminfo_key(term, name):
    key = (term, name)
    if key not in _terminfo_cache:
        seq = b""
        try:
            r = subprocess.run(
                ["tput", "-T", term, _TPUT_NAMES[name]], capture_output=True, timeout=5
            )
            if r.returncode == 0:
                seq = r.stdout
        except (OSError, subprocess.TimeoutExpired):
            pass
        _terminfo_cache[key] = seq or _LEGACY_DEFAULTS[name]
    return _terminfo_cache[key]


class Answer:
    """What the program wrote after one key: bytes, and the times of the
    key, the first and the last byte (monotonic seconds)."""

    def __init__(self, sent, first, last, data):
        self.sent, self.first, self.last, self.data = sent, first, last, data

    @property
    def bytes(self):
        return len(self.data)

    @property
    def latency_ms(self):
        return None if self.last is None else 1000.0 * (self.last - self.sent)

    def shows(self, text):
        return text.encode("utf-8") in self.data


class Terminal:
    def __init__(self, program, cwd, profile=XTERM, env=None, rows=ROWS, cols=COLS):
        self.profile = profile
        self.term = (env or {}).get("TERM", "xterm-256color")
        self.rows, self.cols = rows, cols
        self.kitty_flags = 0
        self._kitty_stack = []
        self._scan = b""
        self._scan_base = 0
        self._handled = 0
        self._received = 0
        self.master, slave = os.openpty()
        self._set_size(slave, rows, cols, cols * CELL_W, rows * CELL_H)
        full_env = {
            k: v
            for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "COLORTERM", "TMUX", "DPLANE_TERM_GRAPHICS")
        }
        full_env.update(env or {})
        full_env.setdefault("TERM", self.term)
        self._err = open(os.path.join(cwd, "stderr.txt"), "ab")
        self.spawned = time.monotonic()
        self.proc = subprocess.Popen(
            [program, "--display=terminal"],
            stdin=slave,
            stdout=slave,
            stderr=self._err,
            cwd=cwd,
            env=full_env,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
        )
        os.close(slave)

    @staticmethod
    def _set_size(fd, rows, cols, xpixel, ypixel):
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, xpixel, ypixel))

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            end = time.monotonic() + 3
            while self.proc.poll() is None and time.monotonic() < end:
                self._read(0.05)
            if self.proc.poll() is None:
                self.proc.kill()
        self.proc.wait()
        os.close(self.master)
        self._err.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Reads what is there within timeout; returns (time, bytes) or None.
    def _read(self, timeout):
        r, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not r:
            return None
        try:
            data = os.read(self.master, 65536)
        except OSError:  # the program has gone and the slave with it
            data = b""
        now = time.monotonic()
        if not data:
            time.sleep(max(timeout, 0))
            return None
        self._received += len(data)
        self._answer_queries(data)
        return now, data

    def _reply(self, data):
        os.write(self.master, data)

    def _answer_queries(self, data):
        self._scan += data
        for m in _QUERIES.finditer(self._scan):
            end = self._scan_base + m.end()
            if end <= self._handled:
                continue
            self._handled = end
            self._answer(m)
        if len(self._scan) > _SCAN_KEEP:
            cut = len(self._scan) - _SCAN_KEEP
            self._scan = self._scan[cut:]
            self._scan_base += cut

    def _answer(self, m):
        kitty = self.profile == KITTY
        if self.profile == SILENT:
            return
        g = m.lastgroup
        if g == "da1":
            self._reply(b"\x1b[?62;22c" if not kitty else b"\x1b[?62;c")
        elif g == "winop":
            op = m.group("winop")
            sizes = {
                b"14": (4, self.rows * CELL_H, self.cols * CELL_W),
                b"16": (6, CELL_H, CELL_W),
                b"18": (8, self.rows, self.cols),
            }[op]
            self._reply(b"\x1b[%d;%d;%dt" % sizes)
        elif g == "dsr":
            self._reply(b"\x1b[1;1R")
        elif g == "decrqm":
            self._reply(b"\x1b[?%s;0$y" % m.group("decrqm"))
        elif not kitty:
            return
        elif g == "kbq":
            self._reply(b"\x1b[?%du" % self.kitty_flags)
        elif g == "push":
            self._kitty_stack.append(self.kitty_flags)
            self.kitty_flags = int(m.group("push") or 0)
        elif g == "pop":
            for _ in range(int(m.group("pop") or 1)):
                self.kitty_flags = self._kitty_stack.pop() if self._kitty_stack else 0
        elif g == "set":
            flags, mode = int(m.group("set") or 0), int(m.group("setmode") or 1)
            if mode == 1:
                self.kitty_flags = flags
            elif mode == 2:
                self.kitty_flags |= flags
            elif mode == 3:
                self.kitty_flags &= ~flags
        elif g == "gq":
            control = m.group("gq")
            if b"a=q" in control:
                ident = re.search(rb"i=(\d+)", control)
                self._reply(b"\x1b_Gi=%s;OK\x1b\\" % (ident.group(1) if ident else b"0"))
        elif g == "xtv":
            self._reply(b"\x1bP>|kitty(0.26.5)\x1b\\")

    def collect(self, first_timeout, quiet, min_bytes=1):
        """Output from now until quiet seconds pass with none, after at least
        min_bytes, or first_timeout with too little."""
        start = time.monotonic()
        data = b""
        first = last = None
        while True:
            now = time.monotonic()
            if len(data) >= min_bytes:
                deadline = last + quiet
            else:
                deadline = start + first_timeout
                if last is not None:
                    deadline = max(deadline, last + quiet)
            if now >= deadline:
                break
            got = self._read(deadline - now)
            if got:
                t, chunk = got
                first = first or t
                last = t
                data += chunk
            elif self.proc.poll() is not None and len(data) < min_bytes:
                break
        return first, last, data

    def first_screen(self, quiet=0.5, timeout=5.0, min_bytes=1000):
        first, last, data = self.collect(timeout, quiet, min_bytes)
        return Answer(self.spawned, first, last, data)

    def key_bytes(self, name):
        if len(name) == 1:
            code = ord(name)
            return b"\x1b[%du" % code if self.kitty_flags & 8 else name.encode()
        if name in _PLAIN:
            legacy, code = _PLAIN[name]
            if self.kitty_flags & 8 or (self.kitty_flags & 1 and name == "Esc"):
                return b"\x1b[%du" % code
            return legacy
        return _terminfo_key(self.term, name)

    def press(self, name, first_timeout=1.0, quiet=0.15):
        self.collect(0, 0.02)  # anything still coming belongs to the key before
        seq = self.key_bytes(name)
        sent = time.monotonic()
        os.write(self.master, seq)
        if self.kitty_flags & 2 and seq.endswith(b"u"):
            os.write(self.master, seq[:-1] + b";1:3u")  # the key's release
        first, last, data = self.collect(first_timeout, quiet)
        return Answer(sent, first, last, data)

    def type(self, keys):
        """Presses each key in turn; the answer of the last."""
        answer = None
        for k in keys.split():
            answer = self.press(k)
        return answer

    def resize(self, extra_pixels, first_timeout=2.0, quiet=0.3):
        """A new window size (SIGWINCH) that keeps the cells and their size:
        only the pixel width grows by less than a cell. The answer is the
        whole screen again."""
        self.collect(0, 0.02)
        sent = time.monotonic()
        xpixel = self.cols * CELL_W + extra_pixels
        self._set_size(self.master, self.rows, self.cols, xpixel, self.rows * CELL_H)
        first, last, data = self.collect(first_timeout, quiet)
        return Answer(sent, first, last, data)

    def idle(self, seconds):
        """(per cent of a core, wake-ups a second, bytes written) while no
        key comes; output is read all the while, as a terminal would."""
        from procstat import context_switches, cpu_seconds

        pid = self.proc.pid
        c0, s0, t0 = cpu_seconds(pid), context_switches(pid), time.monotonic()
        written = 0
        while time.monotonic() < t0 + seconds:
            got = self._read(t0 + seconds - time.monotonic())
            if got:
                written += len(got[1])
        c1, s1, t1 = cpu_seconds(pid), context_switches(pid), time.monotonic()
        if None in (c0, c1, s0, s1):
            return None
        return 100.0 * (c1 - c0) / (t1 - t0), (s1 - s0) / (t1 - t0), written
