# SPDX-License-Identifier: GPL-3.0-or-later
"""What the real-bus tests share: an X display and an accessibility bus of
their own, a program folder with the shipped tables, the program started in
a home and runtime folder of its own, and the walk over its objects.

A test calls session(name, tools, body): body(pyatspi, env, root) runs with
Xvfb and the bus up and returns the failures, one line each; session() gives
the exit status (0, 1, or 77 when a tool is missing).
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

TABLES = ("RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db")
DEADLINE_S = 40
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = predicate()
        except Exception:  # an object went away while it was read
            value = None
        if value:
            return value
        time.sleep(0.2)
    return None


def program_folder(root, exe, tables, server_rows):
    """A portable program folder; servers.db holds server_rows when given."""
    folder = os.path.join(root, "program")
    os.makedirs(os.path.join(folder, "data"))
    shutil.copy2(exe, os.path.join(folder, "ostrel-tarvex"))
    open(os.path.join(folder, "portable.txt"), "w").close()
    for table in TABLES:
        shutil.copy2(os.path.join(tables, table), os.path.join(folder, "data", table))
    if server_rows:
        with open(os.path.join(folder, "data", "servers.db"), "w", newline="") as f:
            f.write("ServerName,IP,Port,ModPass,RconPass\r\n")
            for row in server_rows:
                f.write(",".join(row) + "\r\n")
    return folder


def start_program(folder, env, root, home_name):
    home = os.path.join(root, home_name)
    os.makedirs(home)
    # A runtime folder of its own: a copy of the program running elsewhere
    # on this account holds the single-instance lock in the shared one.
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    app_env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_RUNTIME_DIR=runtime)
    return subprocess.Popen([os.path.join(folder, "ostrel-tarvex")], env=app_env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_program(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(min(count, 500)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find_app(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def session(name, tools, body):
    if importlib.util.find_spec("pyatspi") is None:
        print("SKIP: python3-pyatspi is not installed")
        return 77
    missing = [t for t in ("Xvfb",) + tuple(tools) if not shutil.which(t)]
    if not os.path.exists(LAUNCHER) or missing:
        print("SKIP: at-spi2-core or %s is missing" % ", ".join(missing or ["nothing else"]))
        return 77
    root = tempfile.mkdtemp(prefix="ot-atspi-%s-" % name)
    # Xvfb picks a free display and writes its number to the pipe.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    bus = None
    try:
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            print("SKIP: Xvfb did not start")
            return 77
        env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_QPA_PLATFORMTHEME", None)
        bus = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        os.environ.update(env)
        import pyatspi  # reaches the accessibility bus started above
        failures = body(pyatspi, env, root)
    finally:
        if bus:
            bus.terminate()
            bus.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)
    for line in failures:
        print("FAIL: " + line, flush=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    return 0


def arguments(usage):
    if len(sys.argv) != 3:
        print("usage: %s PROGRAM TABLES" % usage, file=sys.stderr)
        sys.exit(2)
    return sys.argv[1], sys.argv[2]
