"""Times the whole order-10 modelling study (study10.keys: from the start of
the process to every study saved) headless, a start that leaves on Esc at
once, and, when GNU Octave with its control package is installed, the same
study in Octave (study10.m). The runs take turns, so that whatever else the
machine does falls on all of them alike. Prints a Markdown table of medians;
the exit status is 0.

    python3 tools/perf/study.py --program build/app/dplane [--quick] [--dir DIR]"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = os.path.join(HERE, "study10.keys")
OCTAVE_STUDY = os.path.join(HERE, "study10.m")
RESULTS = "study10.txt"  # the name the key script types
# A heading of each study in the results file, code page 866: a run that
# took a wrong turn would time something else.
HEADINGS = ["Переходная характеристика", "Амплитудно-частотная", "Кривая Михайлова",
            "Коэффициенты ошибок", "Поp. числителя"]
ESC_KEYS = "Esc Esc\n"  # the title picture, then Esc on the text title
REPEATS = 20

HEADLESS_START_TARGET_MS = 4.0
RATIO_TARGET = 20.0


class NotMeasured(Exception):
    pass


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def timed(argv, cwd):
    """(wall ms, CPU ms of user and system, exit status) of one run."""
    t0 = time.perf_counter()
    p = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    return 1000.0 * wall, 1000.0 * (usage.ru_utime + usage.ru_stime), os.waitstatus_to_exitcode(status)


def octave_program():
    """octave-cli (no GUI to load) or octave, with the control package; None
    and why when there is none."""
    exe = shutil.which("octave-cli") or shutil.which("octave")
    if not exe:
        return None, "GNU Octave is not installed (sh tools/install-deps.sh octave)"
    argv = [exe, "--norc", "--quiet"] + (["--no-gui"] if exe.endswith("/octave") else [])
    try:
        r = subprocess.run(argv + ["--eval", "pkg load control; v = pkg('list', 'control'); "
                                             "printf('%s %s\\n', version(), v{1}.version)"],
                           capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        return None, f"Octave does not run ({e})"
    words = r.stdout.split()
    if r.returncode != 0 or len(words) < 2:
        return None, "Octave's control package is not installed (sh tools/install-deps.sh octave)"
    return (argv, f"GNU Octave {words[0]} with control {words[1]}"), None


class Runs:
    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.esc_keys = os.path.join(work, "esc.keys")
        with open(self.esc_keys, "w") as f:
            f.write(ESC_KEYS)

    def study(self):
        path = os.path.join(self.work, RESULTS)
        if os.path.exists(path):
            os.remove(path)  # else the file dialog would ask to replace it
        wall, cpu, status = timed([self.program, "--headless", "--keys", KEYS, "--snap", "."],
                                  self.work)
        if status != 0:
            raise NotMeasured(f"the study ended with status {status}")
        try:
            with open(path, "rb") as f:
                text = f.read().decode("cp866")
        except OSError:
            raise NotMeasured(f"the study wrote no {RESULTS}")
        missing = [h for h in HEADINGS if h not in text]
        if missing:
            raise NotMeasured(f"{RESULTS} lacks {', '.join(missing)}")
        return wall, cpu

    def start_and_esc(self):
        wall, cpu, status = timed([self.program, "--headless", "--keys", self.esc_keys], self.work)
        if status != 0:
            raise NotMeasured(f"the start ended with status {status}")
        return wall, cpu

    def octave(self, argv):
        out = os.path.join(self.work, "study10-octave.txt")
        if os.path.exists(out):
            os.remove(out)
        wall, cpu, status = timed(argv + [OCTAVE_STUDY, out], self.work)
        if status != 0 or not os.path.exists(out):
            raise NotMeasured(f"Octave's study failed (status {status})")
        return wall, cpu


def median_pair(xs):
    return statistics.median(x[0] for x in xs), statistics.median(x[1] for x in xs)


def ms(x):
    return f"{x:.2f} ms" if x < 10 else f"{x:.0f} ms"


def filesystem_of(path):
    """The type of the file system that holds path, from /proc/mounts."""
    best, kind = "", "?"
    here = os.path.realpath(path).rstrip("/") + "/"
    try:
        with open("/proc/mounts") as f:
            for line in f:
                parts = line.split()
                if len(parts) < 3:
                    continue
                mount = parts[1].rstrip("/") + "/"
                if here.startswith(mount) and len(mount) >= len(best):
                    best, kind = mount, parts[2]
    except OSError:
        pass
    return kind


def memory_folder():
    """A folder in memory, when there is one."""
    for d in (os.environ.get("XDG_RUNTIME_DIR", ""), "/dev/shm"):
        if d and os.path.isdir(d) and os.access(d, os.W_OK) and filesystem_of(d) == "tmpfs":
            return d
    return None


def measure(program, repeats=REPEATS, disk_folder=None):
    """The rows (figure, measured, target) of the study and the start. The
    study runs both on a disk and in memory: the program makes every save
    durable (each save syncs the file and its folder, which on a disk costs
    more than the study itself), Octave writes without; in memory both do
    only the study."""
    disk = disk_folder or tempfile.gettempdir()
    places = [disk] + ([m] if (m := memory_folder()) and filesystem_of(disk) != "tmpfs" else [])
    works = [tempfile.mkdtemp(prefix="dplane-study-", dir=p) for p in places]
    rows = []
    try:
        runs = [Runs(program, w) for w in works]
        octave, why_not = octave_program()
        study = [[] for _ in works]
        esc, oct_ = [], []
        why_study = None
        log(f"timing the study, {repeats} times each" + (" beside Octave" if octave else ""))
        for _ in range(repeats):
            try:
                for k, r in enumerate(runs):
                    study[k].append(r.study())
            except NotMeasured as e:
                why_study = str(e)
                break
            esc.append(runs[0].start_and_esc())
            if octave:
                try:
                    oct_.append(runs[0].octave(octave[0]))
                except NotMeasured as e:
                    octave, why_not = None, str(e)
        if why_study:
            rows.append(("the whole order-10 modelling study, headless", f"not measured: {why_study}", ""))
            return rows
        ow = median_pair(oct_)[0] if octave and oct_ else None
        for k, w in enumerate(works):
            sw, sc = median_pair(study[k])
            where = f"{os.path.dirname(w)} ({filesystem_of(w)})"
            rows.append((f"the whole order-10 modelling study, headless, in {where} "
                         "(start to every study saved; wall, CPU)", f"{ms(sw)}, CPU {ms(sc)}", ""))
            if ow is not None:
                rows.append((f"Octave's wall time over the program's, the same study side by side, in {where}",
                             f"{ow / sw:.0f}×", f"≥ {RATIO_TARGET:.0f}×"))
        ew, ec = median_pair(esc)
        rows.append(("headless start to exit, Esc on the title (wall, CPU)",
                     f"{ms(ew)}, CPU {ms(ec)}", f"CPU < {HEADLESS_START_TARGET_MS:.0f} ms"))
        if ow is not None:
            oc = median_pair(oct_)[1]
            rows.append((f"the same study in {octave[1]} (octave-cli; wall, CPU)",
                         f"{ms(ow)}, CPU {ms(oc)}", ""))
        else:
            rows.append(("the same study in GNU Octave with its control package",
                         f"not measured: {why_not}", f"≥ {RATIO_TARGET:.0f}× the program's wall time"))
    finally:
        for w in works:
            shutil.rmtree(w, ignore_errors=True)
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--quick", action="store_true", help="5 runs of each, not 20")
    ap.add_argument("--dir", default=None,
                    help="the folder on a disk to run in (default: the temporary folder); "
                         "a folder in memory is timed beside it")
    args = ap.parse_args()
    program = os.path.abspath(args.program)
    print("| figure | measured | target |")
    print("|---|---|---|")
    if not os.access(program, os.X_OK):
        print(f"| every figure | not measured: {program} is not built | |")
        return
    for r in measure(program, 5 if args.quick else REPEATS, args.dir):
        print("| " + " | ".join(r) + " |")
    try:
        with open("/proc/loadavg") as f:
            load = f.read().split()[:3]
        print(f"\n(load average while measuring: {' '.join(load)}; {os.cpu_count()} CPUs)")
    except OSError:
        pass


if __name__ == "__main__":
    main()
