# SPDX-License-Identifier: GPL-3.0-or-later
"""The accessibility bus as a screen reader hears it.

listen EVENTS STOP: writes each event of interest to EVENTS, one line
"type|detail1|role|name", until the file STOP appears.
check EVENTS: the main window told its watch alert and its server's
silence as notifications, and its polls never moved the focus or the
selection of the player list.
"""
import os
import sys


def listen(events_path, stop_path):
    import pyatspi
    from gi.repository import GLib

    out = open(events_path, "w", buffering=1, encoding="utf-8")

    def heard(event):
        try:
            source = event.source
            role = source.getRoleName()
            name = source.name or ""
        except Exception:  # the object is gone already
            role, name = "?", ""
        out.write("%s|%s|%s|%s\n" % (event.type, event.detail1, role, name.replace("\n", " ")))

    for kind in ("object:state-changed:showing", "object:state-changed:focused",
                 "object:state-changed:selected", "object:active-descendant-changed",
                 "focus:"):
        pyatspi.Registry.registerEventListener(heard, kind)

    def stop_when_told():
        if os.path.exists(stop_path):
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(100, stop_when_told)
    pyatspi.Registry.start()


def check(events_path):
    lines = [line.rstrip("\n").split("|", 3) for line in open(events_path, encoding="utf-8")]
    faults = []
    shown = [name for kind, detail, role, name in lines
             if kind == "object:state-changed:showing" and detail == "1" and role == "notification"]
    if not any(n.startswith("Watched player Newcomer") and "\u0436\u0443\u043a" in n for n in shown):
        faults.append("no notification of the watched player, with the note's letters")
    if not any(n.startswith("Server Sim is not responding.") for n in shown):
        faults.append("no notification of the silent server")
    for kind, detail, role, name in lines:
        if role not in ("table cell", "table") or kind == "object:state-changed:showing":
            continue
        if kind in ("focus:", "object:active-descendant-changed") or detail == "1":
            faults.append("the player list took %s (%s)" % (kind, name))
    for fault in faults:
        print(fault)
    print("%d events heard" % len(lines))
    return 1 if faults else 0


if __name__ == "__main__":
    if sys.argv[1] == "listen":
        listen(sys.argv[2], sys.argv[3])
    else:
        sys.exit(check(sys.argv[2]))
