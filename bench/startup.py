#!/usr/bin/python3
"""Start-up of the window client against a bare Qt Widgets window.

Starts a private X server (Xvfb) inside a private D-Bus session, then starts,
in turn, the bare window, the bare window linked with every shared library
that the client loads (what loading them costs), both again drawing one line
of text (what starting the fonts costs; the client's first frame draws text,
so the text window with the client's libraries is the floor it can reach),
the client with a fresh data folder and the client with one profile to
unlock. Each is timed from the process's start until the X server maps its
top-level window (MapNotify of a window whose _NET_WM_PID is the process).
Prints the median of each and the ratios against the bare window and against
the floor, measured in the same run, for the time that passed and for the
processor time used by then (the steadier figure on a busy machine).

    bench/startup.py [--runs N] [--build build/default]
"""

import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

try:
    from Xlib import X, display
except ImportError:
    sys.exit("startup.py needs python3-xlib (scripts/install-deps installs it)")

WARM_UP_RUNS = 2
MAP_TIMEOUT_S = 20.0


def start_x_server(folder):
    """A private Xvfb; returns (process, display name)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=folder)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 10)
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            server.kill()
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def window_pid(conn, window):
    atom = conn.intern_atom("_NET_WM_PID")
    try:
        prop = window.get_full_property(atom, X.AnyPropertyType)
    except Exception:  # the window may be gone already
        return None
    return int(prop.value[0]) if prop and len(prop.value) else None


def cpu_ms(pid):
    """CPU time so far of every thread of `pid`, in milliseconds."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
    except OSError:
        return None
    return total / 1e6


def time_to_map(conn, root, command, env):
    """Milliseconds from the start of `command` to the map of its window,
    and the CPU time the program had used by then."""
    while conn.pending_events():
        conn.next_event()
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    elapsed = None
    cpu = None
    deadline = start + MAP_TIMEOUT_S
    try:
        while elapsed is None:
            if not conn.pending_events():
                remaining = deadline - time.perf_counter()
                if remaining <= 0 or process.poll() is not None:
                    break
                select.select([conn.fileno()], [], [], min(remaining, 0.5))
                continue
            event = conn.next_event()
            if event.type == X.MapNotify and event.event == root:
                mapped_at = time.perf_counter()
                used = cpu_ms(process.pid)
                if window_pid(conn, event.window) == process.pid:
                    elapsed = (mapped_at - start) * 1000.0
                    cpu = used
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    if elapsed is None:
        sys.exit("no window of %s was mapped (exit code %s)" % (command[0], process.returncode))
    return elapsed, cpu


def make_profile(cli, data_dir, env):
    subprocess.run([cli, "--data-dir", data_dir, "--password-stdin", "profile", "create", "Bench"],
                   input=b"bench-password-1\n", env=env, check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--build", default="build/default")
    args = parser.parse_args()

    client = os.path.join(args.build, "src/app/trelvo-client")
    cli = os.path.join(args.build, "src/cli/trelvo-cli")
    bare = os.path.join(args.build, "bench/bare_window")
    bare_linked = os.path.join(args.build, "bench/bare_window_with_libraries")
    for program in (client, cli, bare, bare_linked):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s: build first (make build)" % program)

    work = tempfile.mkdtemp(prefix="trelvo-startup-")
    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "TRELVO_"))}
        env.update({
            "HOME": work,
            "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "XDG_CACHE_HOME": os.path.join(work, "cache"),
            "XDG_DATA_HOME": os.path.join(work, "data"),
            "QT_QPA_PLATFORM": "xcb",
            # Nothing leaves the machine: the update check and the server
            # list point at a closed port on loopback.
            "TRELVO_UPDATE_URL": "https://127.0.0.1:9/",
        })
        server_list = os.path.join(work, "server_list.txt")
        with open(server_list, "w") as f:
            f.write('{"URL": "https://127.0.0.1:9/server-list"}\n')
        env["TRELVO_SERVER_LIST"] = server_list

        x_server, display_name = start_x_server(work)
        env["DISPLAY"] = display_name
        try:
            conn = display.Display(display_name)
            root = conn.screen().root
            root.change_attributes(event_mask=X.SubstructureNotifyMask)
            conn.sync()

            template = os.path.join(work, "profile-template")
            make_profile(cli, template, env)

            def fresh(kind, n):
                folder = os.path.join(work, "runs", "%s-%d" % (kind, n))
                if kind == "profile":
                    shutil.copytree(template, folder)
                else:
                    os.makedirs(folder)
                return dict(env, TRELVO_DATA_DIR=folder)

            kinds = [("bare", [bare]), ("linked", [bare_linked]), ("text", [bare, "--text"]),
                     ("linked_text", [bare_linked, "--text"]), ("fresh", [client]),
                     ("profile", [client])]
            times = {kind: [] for kind, _ in kinds}
            cpu_times = {kind: [] for kind, _ in kinds}
            for n in range(WARM_UP_RUNS + args.runs):
                for kind, command in kinds:
                    ms, cpu = time_to_map(conn, root, command, fresh(kind, n))
                    if n >= WARM_UP_RUNS:
                        times[kind].append(ms)
                        if cpu is not None:
                            cpu_times[kind].append(cpu)
        finally:
            x_server.terminate()
            x_server.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def median(values):
        return statistics.median(values) if values else float("nan")

    wall = {kind: median(values) for kind, values in times.items()}
    cpu = {kind: median(values) for kind, values in cpu_times.items()}
    print("start-up to the mapped window, median of %d alternating runs each" % args.runs)
    print("(CPU: time on a processor by then, all threads; the figure to read on a busy machine)")
    print("ratios against the bare window, and against the floor of a window that draws")
    print("one line of text with the client's libraries (the last column)")
    print("                                   %9s %6s %9s %6s %6s" %
          ("wall", "ratio", "CPU", "ratio", "floor"))
    for kind, label in (("bare", "bare Qt Widgets window"),
                        ("linked", "bare window, client's libraries"),
                        ("text", "window with one line of text"),
                        ("linked_text", "text, client's libraries (floor)"),
                        ("fresh", "client, fresh data folder"),
                        ("profile", "client, one profile")):
        print("  %-32s %6.1f ms %6.2f %6.1f ms %6.2f %6.2f" %
              (label, wall[kind], wall[kind] / wall["bare"], cpu[kind], cpu[kind] / cpu["bare"],
               cpu[kind] / cpu["linked_text"]))

if __name__ == "__main__":
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ and shutil.which("dbus-run-session"):
        # As on a desktop: one session bus for every program started.
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)
    main()
