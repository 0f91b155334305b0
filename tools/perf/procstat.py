"""What a running process has used, read from /proc: CPU time over all its
threads and the times it went to sleep or was put off the CPU."""

import os
import time


def _tasks(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []


def cpu_seconds(pid):
    """CPU time of all threads; schedstat counts in nanoseconds, stat only in
    clock ticks, so stat is the fallback."""
    total_ns = 0
    found = False
    for tid in _tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total_ns += int(f.read().split()[0])
                found = True
        except (OSError, ValueError, IndexError):
            pass
    if found:
        return total_ns / 1e9
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        # utime and stime are fields 14 and 15, the third and after ")".
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, ValueError, IndexError):
        return None


def context_switches(pid):
    """Voluntary plus involuntary switches of all threads: each is one
    wake-up (or one preemption) of a thread."""
    total = 0
    found = False
    for tid in _tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
                        found = True
        except (OSError, ValueError):
            pass
    return total if found else None


def idle(pid, seconds):
    """(per cent of a core, wake-ups a second) over the given wall time, or
    None when the process cannot be read."""
    c0, s0, t0 = cpu_seconds(pid), context_switches(pid), time.monotonic()
    time.sleep(seconds)
    c1, s1, t1 = cpu_seconds(pid), context_switches(pid), time.monotonic()
    if None in (c0, c1, s0, s1):
        return None
    wall = t1 - t0
    return 100.0 * (c1 - c0) / wall, (s1 - s0) / wall
