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
import sys

from atspi_session import (DEADLINE_S, arguments, find_app, program_folder, session,
                           start_program, stop_program, wait_for, walk)

SERVERS = ("One", "Two", "Three")


def find(pyatspi, app, role, name):
    for node in walk(app):
        try:
            if node.getRole() == role and node.name.replace("&", "") == name:
                return node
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
    # Closed ports on loopback: the rows are there whether or not they answer.
    rows = [(name, "127.0.0.1", str(9 + i), "", "") for i, name in enumerate(SERVERS)]
    folder = program_folder(root, exe, tables, rows)
    proc = start_program(folder, env, root, "home")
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
        stop_program(proc)


def main():
    exe, tables = arguments("atspi_overview_test.py")
    status = session("overview", (), lambda pyatspi, env, root: run(pyatspi, exe, tables, env,
                                                                     root))
    if status == 0:
        print("All servers ticks every row through the accessibility bus")
    return status


if __name__ == "__main__":
    sys.exit(main())
