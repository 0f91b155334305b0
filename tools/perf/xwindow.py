"""A private Xvfb whose screen can be watched while a program starts, and
keys pressed in it through xdotool."""

import mmap
import os
import shutil
import signal
import struct
import subprocess
import time

SCREEN_W, SCREEN_H = 1920, 1080  # the program opens 1280x960 on it


class XServer:
    def __init__(self, workdir):
        self.fbdir = os.path.join(workdir, "fb")
        os.makedirs(self.fbdir, exist_ok=True)
        self.display = None
        self.proc = None
        self._map = None
        if not shutil.which("Xvfb"):
            return
        rd, wr = os.pipe()
        # -br: a black root, so that the first frame of a window shows as the
        # first pixels that are not black.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wr), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
             "-nolisten", "tcp", "-br", "-fbdir", self.fbdir],
            pass_fds=(wr,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(wr)
        num = b""
        end = time.monotonic() + 10
        while time.monotonic() < end:
            c = os.read(rd, 1)
            if not c or c == b"\n":
                break
            num += c
        os.close(rd)
        if num:
            self.display = ":" + num.decode()
            self._open_fb()

    def _open_fb(self):
        path = os.path.join(self.fbdir, "Xvfb_screen0")
        with open(path, "rb") as f:
            self._map = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        u32 = lambda field: struct.unpack_from(">I", self._map, field * 4)[0]
        header, ncolors = u32(0), u32(19)
        self._line = u32(12)
        self._start = header + ncolors * 12

    def up(self):
        return self.display is not None and self._map is not None

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env["DISPLAY"] = self.display
        return env

    def lit(self, rows=(SCREEN_H // 4, SCREEN_H // 2, 3 * SCREEN_H // 4)):
        """True when any of these rows of the screen has a pixel that is not
        black."""
        for y in rows:
            a = self._start + y * self._line
            row = self._map[a:a + SCREEN_W * 4]
            if row.count(0) != len(row):
                return True
        return False

    def xdotool(self, *args, timeout=20):
        try:
            r = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True,
                               text=True, timeout=timeout)
        except (OSError, subprocess.TimeoutExpired):
            return None
        return r.stdout if r.returncode == 0 else None

    def close(self):
        if self._map is not None:
            self._map.close()
            self._map = None
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(3)
            except subprocess.TimeoutExpired:  # Xvfb now and then hangs on its way out
                self.proc.kill()
                self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def time_to_first_frame(x, argv, cwd, timeout=10.0):
    """Milliseconds from the start of the program to the first pixels of its
    window on the screen; the program is ended after. None if none came."""
    end = time.monotonic() + 5
    while x.lit() and time.monotonic() < end:  # the last window's pixels must be gone
        time.sleep(0.01)
    err = open(os.path.join(cwd, "stderr.txt"), "ab")
    t0 = time.monotonic()
    p = subprocess.Popen(argv, cwd=cwd, env=x.env(), stdout=subprocess.DEVNULL, stderr=err)
    shown = None
    while time.monotonic() < t0 + timeout and p.poll() is None:
        if x.lit():
            shown = time.monotonic()
            break
        time.sleep(0.0002)
    p.kill()  # a start-up leaves nothing that must be saved
    p.wait()
    err.close()
    return None if shown is None else 1000.0 * (shown - t0)
