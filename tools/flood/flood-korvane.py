#!/usr/bin/env python3
"""Attacks a real korvane over loopback as a hostile or broken peer would.

For each scenario it starts a fresh korvane, floods it and prints korvane's peak resident
memory, how long the next well-formed line takes to be answered, its CPU use in the second
after the flood and whether it survived. Runs itself in a private network namespace, so
korvane's port 2200 never meets anything else on the machine.

    flood-korvane.py PATH/TO/korvane [--quick] [scenario ...]
"""

import argparse
import os
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

PORT = 2200
ADDR = ("127.0.0.1", PORT)
PREFIX = b"\x06\x09\x13\x50"
CRLF = b"\r\n"
NETNS_MARK = "FLOOD_KORVANE_NETNS"
MiB = 1024 * 1024
GiB = 1024 * MiB
CLK_TCK = os.sysconf("SC_CLK_TCK")
BUSY_LINE = b"Busy ! Try later...\r\n"


def command(code, payload=b""):
    return PREFIX + bytes([code]) + payload + CRLF


NEW_GAME_REQUEST = command(3)
UNDO_REQUEST = command(6)
# Lines as they come out of a split on LF.
UNDO_DECLINED_LINE = PREFIX + b"\x07\r"
NEW_GAME_DECLINED_LINE = PREFIX + b"\x04\r"

SIZES = {
    # name: (full, quick)
    "callers": (5000, 1000),
    "chat-while-box": (GiB, 64 * MiB),
    "no-line-end": (GiB, 64 * MiB),
    "empty-lines": (200_000, 20_000),
    "line-ends": (1_500_000, 150_000),
    "undo-flood": (10_000, 1_000),
}
SCENARIOS = list(SIZES)


def say(*parts):
    print(*parts, flush=True)


# ---------------------------------------------------------------- the namespace

def enter_private_network():
    if os.environ.get(NETNS_MARK) == "1":
        # Only loopback may be in reach of the floods.
        # /proc, not /sys: sysfs shows the namespace it was mounted in.
        with open("/proc/self/net/dev") as f:
            names = {line.split(":")[0].strip() for line in f if ":" in line}
        others = sorted(names - {"lo"})
        if others:
            say(f"flood-korvane: {NETNS_MARK} is set but this namespace has {', '.join(others)}; "
                "refusing to flood anything but a private loopback")
            sys.exit(2)
        return
    if os.geteuid() != 0:
        say("flood-korvane: must run as root, to give korvane a private network namespace "
            "(unshare -n)")
        sys.exit(2)
    if not shutil.which("unshare") or not shutil.which("ip"):
        say("flood-korvane: needs unshare (util-linux) and ip (iproute2)")
        sys.exit(2)
    env = dict(os.environ, **{NETNS_MARK: "1"})
    script = os.path.abspath(__file__)
    argv = ["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
            sys.executable, script] + sys.argv[1:]
    os.execvpe("unshare", argv, env)


# ---------------------------------------------------------------- watching korvane

def read_rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None  # gone, or a zombie without memory


def read_cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


def count_fds(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return None


class Monitor(threading.Thread):
    """Samples VmRSS and CPU ticks every 10 ms; kills korvane past the memory cap."""

    def __init__(self, pid, cap_kb):
        super().__init__(daemon=True)
        self.pid = pid
        self.cap_kb = cap_kb
        self.samples = []  # (monotonic, rss_kb, ticks)
        self.capped = False
        self.watch_fds = False
        self.peak_fds = 0
        self.halt = threading.Event()

    def run(self):
        while not self.halt.is_set():
            rss = read_rss_kb(self.pid)
            ticks = read_cpu_ticks(self.pid)
            if rss is None or ticks is None:
                return
            self.samples.append((time.monotonic(), rss, ticks))
            if self.watch_fds:
                self.peak_fds = max(self.peak_fds, count_fds(self.pid) or 0)
            if rss > self.cap_kb and not self.capped:
                self.capped = True
                os.kill(self.pid, signal.SIGKILL)
                return
            time.sleep(0.01)

    def stop(self):
        self.halt.set()
        self.join(1)

    def rss_now_kb(self):
        return self.samples[-1][1] if self.samples else None

    def peak_kb(self, t0=0.0, t1=float("inf")):
        values = [rss for t, rss, _ in self.samples if t0 <= t <= t1]
        return max(values) if values else None

    def cpu_percent(self, t0, t1):
        before = [s for s in self.samples if s[0] <= t0]
        after = [s for s in self.samples if s[0] >= t1]
        if not before or not after:
            return None
        a, b = before[-1], after[0]
        return 100.0 * (b[2] - a[2]) / CLK_TCK / (b[0] - a[0])


# ---------------------------------------------------------------- starting things

class Xvfb:
    def __init__(self, workdir):
        self.log = open(os.path.join(workdir, "xvfb.log"), "wb")
        r, w = os.pipe()
        # -displayfd: Xvfb itself takes the first display nobody holds a lock on.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT, start_new_session=True)
        os.close(w)
        text = b""
        deadline = time.monotonic() + 15
        while not text.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([r], [], [], 0.2)
            if ready:
                chunk = os.read(r, 32)
                if not chunk:
                    break
                text += chunk
        os.close(r)
        if not text.strip().isdigit():
            self.stop()
            raise RuntimeError("Xvfb did not start (see xvfb.log)")
        self.display = ":" + text.decode().strip()

    def xdotool(self, *args, timeout=10):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                              timeout=timeout)

    def find_window(self, title):
        r = self.xdotool("search", "--name", title)
        ids = r.stdout.split()
        return ids[0] if ids else None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def tcp_table_rows():
    """The kernel's TCP sockets of both families (korvane listens on one IPv6 socket for both)."""
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for line in f:
                    yield line.split()
        except OSError:
            pass


def listening_on_port():
    # Looking, not connecting: a connection would already be the game.
    want = f":{PORT:04X}"
    return any(cols[1].endswith(want) and cols[3] == "0A" for cols in tcp_table_rows())


def server_side_queues():
    """Callers waiting in the listener's accept queue, and handshakes left half done."""
    want = f":{PORT:04X}"
    queue, half_done = None, 0
    for cols in tcp_table_rows():
        if not cols[1].endswith(want):
            continue
        if cols[3] == "0A":
            queue = int(cols[4].split(":")[1], 16)  # a listener's rx_queue
        elif cols[3] == "03":
            half_done += 1
    return queue, half_done


class Korvane:
    def __init__(self, binary, workdir, name, cap_kb, display=None, nofile=None):
        env = dict(os.environ)
        env.pop(NETNS_MARK, None)
        if display:
            env["DISPLAY"] = display
            env["QT_QPA_PLATFORM"] = "xcb"
        else:
            env["QT_QPA_PLATFORM"] = "offscreen"
        argv = [binary]
        if nofile:
            # prlimit execs korvane, so the pid stays korvane's.
            argv = ["prlimit", f"--nofile={nofile}:{nofile}", binary]
        self.log_path = os.path.join(workdir, f"korvane-{name}.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(argv, env=env, cwd=workdir, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        self.pid = self.proc.pid
        self.monitor = Monitor(self.pid, cap_kb)
        self.monitor.start()
        deadline = time.monotonic() + 20
        while not listening_on_port():
            if not self.alive() or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError(f"korvane did not listen on port {PORT} (see {self.log_path})")
            time.sleep(0.05)

    def alive(self):
        return self.proc.poll() is None

    def fate(self):
        if self.alive():
            return "alive"
        if self.monitor.capped:
            return "killed at RSS cap"
        rc = self.proc.returncode
        if rc < 0:
            return "dead (" + signal.Signals(-rc).name + ")"
        return f"dead (exit {rc})"

    def stop(self):
        if self.alive():
            self.proc.kill()
        try:
            self.proc.wait(30)
        except subprocess.TimeoutExpired:
            pass
        self.monitor.stop()
        self.log.close()


# ---------------------------------------------------------------- the game connection

class Peer:
    """The connection that is the game; counts korvane's answers as they come in."""

    def __init__(self, timeout=10):
        self.sock = socket.create_connection(ADDR, timeout=timeout)
        self.sock.setblocking(False)
        self.pending = b""
        self.lines = 0
        self.undo_declined = 0
        self.undo_declined_at = None
        self.new_game_declined_at = None
        self.undo_sent = 0
        self.eof = False
        self.broken = False
        deadline = time.monotonic() + timeout
        # The seat goes to a caller that names itself first, as every korvane client does.
        self.send_all(command(8, b"Flood"), deadline)
        while self.lines < 2 and time.monotonic() < deadline and not self.eof:
            select.select([self.sock], [], [], 0.1)
            self.pump()
        if self.lines < 2:
            raise RuntimeError("korvane sent no name and colour on connect")

    def pump(self):
        while True:
            try:
                data = self.sock.recv(65536)
            except BlockingIOError:
                return
            except OSError:
                self.broken = True
                return
            if not data:
                self.eof = True
                return
            now = time.monotonic()
            # Our delayed ACK would hold korvane's next small line back for ~40 ms (Nagle),
            # and the probe would time that instead of korvane.
            self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
            *complete, self.pending = (self.pending + data).split(b"\n")
            for line in complete:
                self.lines += 1
                if line == UNDO_DECLINED_LINE:
                    self.undo_declined += 1
                    self.undo_declined_at = now
                elif line == NEW_GAME_DECLINED_LINE and self.new_game_declined_at is None:
                    self.new_game_declined_at = now

    def send_all(self, data, deadline, korvane=None):
        sent, _ = send_stream(self, korvane, data, len(data), deadline)
        return sent == len(data)

    def close(self):
        self.sock.close()


def send_stream(peer, korvane, pattern, total, deadline, until=None, offset=0):
    """Sends total bytes, cycling through pattern from offset, while draining korvane's answers.

    Returns the bytes sent and when the last send call returned."""
    view = memoryview(pattern)
    size = len(pattern)
    sent = 0
    last = None
    sock = peer.sock
    while sent < total:
        now = time.monotonic()
        if now >= deadline or (until is not None and now >= until):
            break
        if korvane is not None and not korvane.alive():
            break
        limit = deadline if until is None else min(deadline, until)
        readable, writable, _ = select.select([sock], [sock], [], max(0.0, min(0.05, limit - now)))
        if readable:
            peer.pump()
        if not writable:
            continue
        pos = (offset + sent) % size
        try:
            n = sock.send(view[pos:min(size, pos + total - sent)])
        except BlockingIOError:
            continue
        except OSError:
            peer.broken = True
            break
        sent += n
        last = time.monotonic()
    return sent, last


def probe(peer, korvane, flood_end, timeout):
    """Sends an undo request, which is declined at once while no move was made.

    Returns milliseconds from flood_end to the answer, or why there was none."""
    if peer.broken or peer.eof:
        return "closed"
    start = time.monotonic()
    if flood_end is None:
        flood_end = start
    deadline = start + timeout
    expected = peer.undo_sent + 1
    if not peer.send_all(UNDO_REQUEST, deadline, korvane):
        return "dead" if not korvane.alive() else ("closed" if peer.broken else "timeout")
    peer.undo_sent += 1
    while time.monotonic() < deadline:
        peer.pump()
        if peer.undo_declined >= expected:
            return (peer.undo_declined_at - flood_end) * 1000.0
        if peer.eof or peer.broken:
            return "closed"
        if not korvane.alive():
            return "dead"
        select.select([peer.sock], [], [], 0.05)
    return "timeout"


# ---------------------------------------------------------------- scenarios

class Result:
    def __init__(self, name):
        self.name = name
        self.idle_kb = None
        self.peak_kb = None
        self.sent = "-"
        self.delay = "-"
        self.cpu = None
        self.fate = "-"
        self.notes = []

    def note(self, key, value):
        self.notes.append((key, value))
        say(f"  {key}: {value}")


def mb(kb):
    return "-" if kb is None else f"{kb / 1024:.1f}"


def fmt_delay(value):
    return f"{value:.1f}" if isinstance(value, float) else str(value)


class Run:
    def __init__(self, args, workdir):
        self.args = args
        self.workdir = workdir
        self.cap_kb = args.rss_cap_mib * 1024

    def size(self, name):
        full, quick = SIZES[name]
        return quick if self.args.quick else full

    def start(self, name, display=None, nofile=None):
        return Korvane(self.args.korvane, self.workdir, name, self.cap_kb, display, nofile)

    def settle_idle(self, korvane, result):
        time.sleep(0.5)
        result.idle_kb = korvane.monitor.rss_now_kb()
        result.note("idle RSS MB", mb(result.idle_kb))

    def finish(self, korvane, peer, result, flood_start, flood_end):
        """Probe, CPU in the second after the flood, peak and fate."""
        result.delay = probe(peer, korvane, flood_end, self.args.probe_timeout)
        result.note("probe delay ms", fmt_delay(result.delay))
        if flood_end is not None:
            while time.monotonic() < flood_end + 1.05 and korvane.alive():
                peer.pump()
                time.sleep(0.02)
            result.cpu = korvane.monitor.cpu_percent(flood_end, flood_end + 1.0)
        result.note("CPU % in the second after", "-" if result.cpu is None else f"{result.cpu:.0f}")
        result.peak_kb = korvane.monitor.peak_kb(flood_start)
        result.note("peak RSS MB", mb(result.peak_kb))
        result.fate = korvane.fate()
        result.note("korvane", result.fate)

    def flood(self, name, pattern, total, tail=b"", counted=None):
        """The plain floods: connect, send, probe. `counted` is (unit, what it is) when the
        answers to each unit are to be counted (the undo requests)."""
        result = Result(name)
        korvane = self.start(name)
        try:
            peer = Peer()
            self.settle_idle(korvane, result)
            start = time.monotonic()
            deadline = start + self.args.flood_timeout
            sent, last = send_stream(peer, korvane, pattern, total, deadline)
            if sent == total and tail:
                more, tail_last = send_stream(peer, korvane, tail, len(tail), deadline)
                sent += more
                last = tail_last or last
            result.sent = sent
            if counted:
                unit, what = counted
                peer.undo_sent += sent // len(unit)
                result.note("bytes sent", f"{sent} ({total // len(unit)} {what})")
            else:
                whole = total + len(tail)
                result.note("bytes sent", f"{sent} of {whole}" +
                            (f" in {last - start:.1f} s" if last else ""))
            self.finish(korvane, peer, result, start, last)
            if counted:
                result.note("undo answers received",
                            f"{peer.undo_declined} of {peer.undo_sent}")
            peer.close()
        finally:
            korvane.stop()
        return result

    def run_no_line_end(self):
        total = self.size("no-line-end")
        return self.flood("no-line-end", b"A" * MiB, total, CRLF)

    def run_empty_lines(self):
        count = self.size("empty-lines")
        return self.flood("empty-lines", CRLF * 1024, count * 2)

    def run_line_ends(self):
        total = self.size("line-ends")
        return self.flood("line-ends", b"\n" * 65536, total)

    def run_undo_flood(self):
        count = self.size("undo-flood")
        burst = UNDO_REQUEST * count  # in one write, as a hostile peer would
        return self.flood("undo-flood", burst, len(burst),
                          counted=(UNDO_REQUEST, "undo requests"))

    def run_chat_while_box(self):
        name = "chat-while-box"
        total_wanted = self.size(name)
        line = b"chat " + b"." * 993 + CRLF  # 1000 bytes
        total = -(-total_wanted // len(line)) * len(line)
        pattern = line * 1024
        result = Result(name)
        x = Xvfb(self.workdir)
        korvane = None
        try:
            say(f"  Xvfb on {x.display}")
            korvane = self.start(name, display=x.display)
            peer = Peer()
            self.settle_idle(korvane, result)
            start = time.monotonic()
            deadline = start + self.args.flood_timeout
            peer.send_all(NEW_GAME_REQUEST, deadline, korvane)
            box = None
            box_deadline = time.monotonic() + 15
            while box is None and time.monotonic() < box_deadline and korvane.alive():
                box = x.find_window("New game request")
                if box is None:
                    peer.pump()
                    time.sleep(0.1)
            opened = time.monotonic()
            if box is None:
                result.note("question box", "never appeared")
            else:
                result.note("question box", f"open after {(opened - start) * 1000:.0f} ms")
            sent, last = send_stream(peer, korvane, pattern, total, deadline, until=opened + 3)
            # Whatever is still short of the three seconds, the box stays open.
            while time.monotonic() < opened + 3 and korvane.alive():
                peer.pump()
                time.sleep(0.02)
            answered_at = time.monotonic()
            result.note("taken while the box was open", f"{sent} bytes")
            result.note("peak RSS MB while the box was open",
                        mb(korvane.monitor.peak_kb(opened, answered_at)))
            if box is not None and korvane.alive():
                # No window manager: focus the box ourselves, Escape answers No.
                x.xdotool("windowfocus", box)
                x.xdotool("key", "Escape")
            more, last_more = send_stream(peer, korvane, pattern, total - sent, deadline,
                                          offset=sent)
            sent += more
            last = last_more or last
            result.sent = sent
            result.note("bytes sent", f"{sent} of {total}" +
                        (f" in {last - start:.1f} s" if last else ""))
            if peer.new_game_declined_at is None:
                wait_until = time.monotonic() + 5
                while peer.new_game_declined_at is None and time.monotonic() < wait_until:
                    select.select([peer.sock], [], [], 0.05)
                    peer.pump()
            if peer.new_game_declined_at is None:
                result.note("new game declined", "not seen")
            else:
                result.note("new game declined",
                            f"{(peer.new_game_declined_at - answered_at) * 1000:.0f} ms "
                            "after the Escape")
            # Nothing can be answered while the box is up, so count from whichever came later.
            self.finish(korvane, peer, result, start, max(last or answered_at, answered_at))
            peer.close()
        finally:
            if korvane:
                korvane.stop()
            x.stop()
        return result

    def run_callers(self):
        name = "callers"
        count = self.size(name)
        per_burst = 100
        bursts = -(-count // per_burst)
        result = Result(name)
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        want = min(hard, 65536) if hard != resource.RLIM_INFINITY else 65536
        if soft < want:
            resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))
        korvane = self.start(name, nofile=1024)
        callers = []  # [socket, role, received bytes, finished]
        try:
            peer = Peer()
            self.settle_idle(korvane, result)
            result.note("open descriptors before", count_fds(korvane.pid))
            korvane.monitor.watch_fds = True
            start = time.monotonic()
            last = None
            refused = 0

            def service(seconds):
                until = time.monotonic() + seconds
                while True:
                    readers = [c for c in callers if c[1] == "read" and not c[3]]
                    left = until - time.monotonic()
                    if left <= 0 or not readers:
                        if left > 0:
                            time.sleep(left)
                        peer.pump()
                        return
                    # poll, not select: the callers' descriptors run past 1024.
                    poller = select.poll()
                    by_fd = {}
                    for c in readers:
                        poller.register(c[0], select.POLLIN)
                        by_fd[c[0].fileno()] = c
                    for fd, _ in poller.poll(min(left, 0.05) * 1000):
                        c = by_fd[fd]
                        s = c[0]
                        try:
                            data = s.recv(4096)
                        except OSError:
                            data = b""
                        c[2] += data
                        if not data:
                            c[3] = True
                            s.close()
                    peer.pump()

            for b in range(bursts):
                for i in range(min(per_burst, count - b * per_burst)):
                    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                    s.setblocking(False)
                    err = s.connect_ex(ADDR)
                    last = time.monotonic()
                    if err not in (0, 115):  # EINPROGRESS
                        refused += 1
                        s.close()
                        continue
                    role = ("read", "close", "mute")[(b * per_burst + i) % 3]
                    if role == "close":
                        s.close()
                    else:
                        callers.append([s, role, b"", False])
                if b < bursts - 1:  # after the last one the probe goes out at once
                    service(0.1)
                if not korvane.alive():
                    break
            result.sent = f"{count} calls"
            result.note("callers", f"{count} in {bursts} bursts of {per_burst}, "
                        f"a third each reading, closing at once, never reading")
            result.note("connects refused by the kernel", refused)
            self.finish(korvane, peer, result, start, last)
            result.note("open descriptors right after", count_fds(korvane.pid))
            queue, half_done = server_side_queues()
            if queue is not None:
                result.note("accept queue right after", f"{queue} waiting, "
                            f"{half_done} handshakes half done")
            settle_from = time.monotonic()
            service(10)
            cpu = korvane.monitor.cpu_percent(settle_from, time.monotonic() - 0.02)
            result.note("CPU % over the next 10 s", "-" if cpu is None else f"{cpu:.0f}")
            result.note("peak open descriptors", korvane.monitor.peak_fds)
            queue, half_done = server_side_queues()
            if queue is not None:
                result.note("accept queue after 10 s", f"{queue} waiting, "
                            f"{half_done} handshakes half done")
            result.note("open descriptors after 10 s", count_fds(korvane.pid))
            outcomes = {}
            for s, role, data, done in callers:
                if role == "mute":
                    # Never read before; a look now tells what did arrive.
                    try:
                        data = s.recv(4096, socket.MSG_DONTWAIT | socket.MSG_PEEK)
                        done = not data
                    except BlockingIOError:
                        pass
                    except OSError:
                        done = True
                if data.startswith(BUSY_LINE):
                    outcome = "busy line"
                elif done:
                    outcome = "hung up on without it"
                else:
                    outcome = "nothing after 10 s"
                key = ("reading" if role == "read" else "never reading", outcome)
                outcomes[key] = outcomes.get(key, 0) + 1
            busy = sum(n for (_, o), n in outcomes.items() if o == "busy line")
            result.note("busy line received", f"{busy} of {len(callers)} callers that listened")
            for role in ("reading", "never reading"):
                parts = [f"{n} {o}" for (r, o), n in sorted(outcomes.items()) if r == role]
                result.note(f"  callers {role}", ", ".join(parts))
            for c in callers:
                c[0].close()
            callers.clear()
            time.sleep(6)  # korvane lingers 5 s on a refused caller that never closes
            result.note("open descriptors 6 s after the callers hung up", count_fds(korvane.pid))
            late = "korvane dead"
            if korvane.alive():
                late = "no answer in 5 s"
                try:
                    with socket.create_connection(ADDR, timeout=5) as s:
                        s.settimeout(5)
                        got = b""
                        while len(got) < len(BUSY_LINE):
                            chunk = s.recv(4096)
                            if not chunk:
                                break
                            got += chunk
                        late = "busy line" if got.startswith(BUSY_LINE) else f"got {got[:40]!r}"
                except OSError as e:
                    late = f"no answer ({e.__class__.__name__})"
            result.note("one more caller afterwards", late)
            again = probe(peer, korvane, None, self.args.probe_timeout)
            result.note("game connection at the end, probe ms", fmt_delay(again))
            result.fate = korvane.fate()
            result.note("korvane at the end", result.fate)
            peer.close()
        finally:
            for c in callers:
                c[0].close()
            korvane.stop()
        return result


def print_table(results):
    head = ("scenario", "idle RSS MB", "peak RSS MB", "bytes sent", "probe ms", "CPU % after",
            "alive")
    rows = [head]
    for r in results:
        rows.append((r.name, mb(r.idle_kb), mb(r.peak_kb), str(r.sent), fmt_delay(r.delay),
                     "-" if r.cpu is None else f"{r.cpu:.0f}", r.fate))
    widths = [max(len(row[i]) for row in rows) for i in range(len(head))]
    say()
    for n, row in enumerate(rows):
        say("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
        if n == 0:
            say("  ".join("-" * w for w in widths))


def main():
    parser = argparse.ArgumentParser(
        description="Floods a real korvane over a private loopback and reports how it copes.",
        epilog="scenarios: " + ", ".join(SCENARIOS))
    parser.add_argument("korvane", help="path to the korvane binary")
    parser.add_argument("scenario", nargs="*", help="scenarios to run (default: all)")
    parser.add_argument("--quick", action="store_true",
                        help="smaller floods (64 MiB instead of 1 GiB, a tenth of the lines)")
    parser.add_argument("--probe-timeout", type=float, default=30.0, metavar="S",
                        help="how long to wait for the answer to the probe (default 30)")
    parser.add_argument("--flood-timeout", type=float, default=240.0, metavar="S",
                        help="how long one flood may take to send (default 240)")
    parser.add_argument("--rss-cap-mib", type=int, default=8192, metavar="MIB",
                        help="kill korvane when its RSS passes this (default 8192)")
    parser.add_argument("--logs", metavar="DIR", help="keep korvane's and Xvfb's output here")
    args = parser.parse_intermixed_args()

    unknown = [s for s in args.scenario if s not in SCENARIOS]
    if unknown:
        parser.error(f"unknown scenario {', '.join(unknown)}; known: {', '.join(SCENARIOS)}")
    args.korvane = os.path.abspath(args.korvane)
    if not os.access(args.korvane, os.X_OK):
        parser.error(f"{args.korvane} is not an executable")
    for tool in ("prlimit", "Xvfb", "xdotool"):
        if not shutil.which(tool):
            say(f"flood-korvane: warning: {tool} not found; the scenarios that need it fail")

    enter_private_network()

    workdir = args.logs or tempfile.mkdtemp(prefix="flood-korvane-")
    os.makedirs(workdir, exist_ok=True)
    run = Run(args, workdir)
    results = []
    try:
        for name in args.scenario or SCENARIOS:
            say(f"== {name}{' (quick)' if args.quick else ''}")
            try:
                results.append(getattr(run, "run_" + name.replace("-", "_"))())
            except Exception as e:  # one scenario failing must not hide the others
                say(f"  failed: {e}")
                r = Result(name)
                r.fate = f"error: {e}"
                results.append(r)
    finally:
        if not args.logs:
            shutil.rmtree(workdir, ignore_errors=True)
    print_table(results)


if __name__ == "__main__":
    main()
