#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The overview's All servers box as a screen reader works it, through the
real AT-SPI bus.

Run inside its own session bus (dbus-run-session): starts Xvfb and the
accessibility bus, then the program from a program folder of its own with
three stored servers, opens the overview with the connect window's Overview
button and toggles All servers through its accessible action three times.
Fails unless each toggle ticks or unticks every server's row and the box
shows what the rows hold.

Arguments: the program's executable, the folder of the shipped tables.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

TABLES = ("RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db")
SERVERS = ("One", "Two", "Three")
DEADLINE_S = 40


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


def program_folder(root, exe, tables):
    folder = os.path.join(root, "program")
    os.makedirs(os.path.join(folder, "data"))
    shutil.copy2(exe, os.path.join(folder, "ostrel-tarvex"))
    open(os.path.join(folder, "portable.txt"), "w").close()
    for table in TABLES:
        shutil.copy2(os.path.join(tables, table), os.path.join(folder, "data", table))
    with open(os.path.join(folder, "data", "servers.db"), "w", newline="") as f:
        f.write("ServerName,IP,Port,ModPass,RconPass\r\n")
        # Closed ports on loopback: the rows are there whether or not they answer.
        for i, name in enumerate(SERVERS):
            f.write("%s,127.0.0.1,%d,,\r\n" % (name, 9 + i))
    return folder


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


def find(pyatspi, app, role, name):
    for node in walk(app):
        try:
            if node.getRole() == role and node.name.replace("&", "") == name:
                return node
        except Exception:
            continue
    return None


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


def do_action(node, name):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if name not in names:
        return names
    actions.doAction(names.index(name))
    return None


def run(pyatspi, exe, tables, env, root):
    """The failures, one line each."""
    folder = program_folder(root, exe, tables)
    home = os.path.join(root, "home")
    os.makedirs(home)
    # A runtime folder of its own: a copy of the program running elsewhere
    # on this account holds the single-instance lock in the shared one.
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    app_env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_RUNTIME_DIR=runtime)
    proc = subprocess.Popen([os.path.join(folder, "ostrel-tarvex")], env=app_env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = wait_for(lambda: find_app(pyatspi, proc.pid), DEADLINE_S)
        if app is None:
            return ["the program never reached the accessibility bus"]
        button = wait_for(lambda: find(pyatspi, app, pyatspi.ROLE_PUSH_BUTTON, "Overview"),
                          DEADLINE_S)
        if button is None:
            return ["no Overview button on the connect window"]
        do_action(button, "Press")
        box = wait_for(lambda: find(pyatspi, app, pyatspi.ROLE_CHECK_BOX, "All servers"),
                       DEADLINE_S)
        table = wait_for(lambda: find(pyatspi, app, pyatspi.ROLE_TABLE, "Servers"), DEADLINE_S)
        if box is None or table is None:
            return ["the overview shows no All servers box or Servers table"]

        def ticks():
            grid = table.queryTable()
            return "".join("x" if grid.getAccessibleAt(row, 0).getState().contains(
                pyatspi.STATE_CHECKED) else "-" for row in range(grid.nRows))

        def box_ticked():
            return box.getState().contains(pyatspi.STATE_CHECKED)

        failures = []
        if wait_for(lambda: len(ticks()) == len(SERVERS), DEADLINE_S) is None:
            return ["the Servers table has not %d rows" % len(SERVERS)]
        for want in ("xxx", "---", "xxx"):
            missing = do_action(box, "Toggle")
            if missing is not None:
                return ["All servers offers no Toggle action, only %s" % missing]
            ticked = want == "xxx"
            if wait_for(lambda: ticks() == want and box_ticked() == ticked, 5) is None:
                failures.append("after Toggle the rows read %s and the box %s, not %s and %s"
                                % (ticks(), box_ticked(), want, ticked))
        return failures
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    if len(sys.argv) != 3:
        print("usage: atspi_overview_test.py PROGRAM TABLES", file=sys.stderr)
        return 2
    exe, tables = sys.argv[1], sys.argv[2]
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        print("SKIP: python3-pyatspi is not installed")
        return 77
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not (os.path.exists(launcher) and shutil.which("Xvfb")):
        print("SKIP: at-spi2-core or Xvfb is missing")
        return 77
    root = tempfile.mkdtemp(prefix="ot-atspi-overview-")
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
        bus = subprocess.Popen([launcher, "--launch-immediately"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        os.environ.update(env)
        import pyatspi  # reaches the accessibility bus started above
        failures = run(pyatspi, exe, tables, env, root)
    finally:
        if bus:
            bus.terminate()
            bus.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)
    for line in failures:
        print("FAIL: " + line)
    if failures:
        return 1
    print("All servers ticks every row through the accessibility bus")
    return 0


if __name__ == "__main__":
    sys.exit(main())
