#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Passwords as a screen reader meets them, through the real AT-SPI bus.

Run inside its own session bus (dbus-run-session): starts Xvfb and the
accessibility bus, then the program twice from a program folder of its own:
once with a stored server (the connect window shows its passwords' fields),
once without (the wizard opens, and a password is typed into it). Fails when
any accessible object tells a password, its length, or a typed character.

Arguments: the program's executable, the folder of the shipped tables.
"""
import os
import subprocess
import sys
import time

from atspi_session import (DEADLINE_S, arguments, find_app, program_folder, session,
                           start_program, stop_program, wait_for, walk)

STORED_RCON = "StoredRcon5ecret"
STORED_MOD = "StoredModPw"
TYPED = "typedpw"

failures = []


def fail(text):
    failures.append(text)


def texts_of(pyatspi, node):
    """Everything a reader can get from one object as words."""
    out = []
    for attr in ("name", "description"):
        try:
            out.append(getattr(node, attr) or "")
        except Exception:
            pass
    try:
        text = node.queryText()
        out.append(text.getText(0, text.characterCount))
        out.append("<%d characters>" % text.characterCount)
    except Exception:
        pass
    try:
        out.append(str(node.queryValue().currentValue))
    except Exception:
        pass
    return out


def answer_messages(pyatspi, app):
    """Presses the first button of every message box shown."""
    for node in walk(app):
        if node.getRole() != pyatspi.ROLE_ALERT:
            continue
        for child in walk(node):
            if child.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                words = [n.name for n in walk(node) if n.getRole() == pyatspi.ROLE_LABEL]
                print("message %r %s: %s" % (node.name, words, child.name), flush=True)
                child.queryAction().doAction(0)
                break


def window_of(pyatspi, node):
    while node is not None and node.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG,
                                                      pyatspi.ROLE_WINDOW):
        node = node.parent
    return node


def focus_window(pyatspi, node, env):
    """Gives the keyboard to the window that holds `node` (there is no
    window manager to do it)."""
    node = window_of(pyatspi, node)
    if node is None:
        return
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % node.name],
                           env=env, capture_output=True, text=True, check=False).stdout.split()
    if found:
        # Away and back: a window that has the focus already is not
        # activated again.
        root = subprocess.run(["xdotool", "search", "--maxdepth", "0", "--name", ""], env=env,
                              capture_output=True, text=True, check=False).stdout.split()
        if root:
            subprocess.run(["xdotool", "windowfocus", root[0]], env=env, check=False)
            time.sleep(0.2)
        subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], env=env, check=False)
        time.sleep(0.3)


def type_into(pyatspi, node, text, env):
    """Focuses the field through the bus, types with the keyboard, and lets
    the events that come of it arrive."""
    from gi.repository import GLib
    node.queryComponent().grabFocus()
    time.sleep(0.3)
    subprocess.run(["xdotool", "type", "--delay", "50", text], env=env, check=False)
    loop = GLib.MainLoop()
    GLib.timeout_add(1500, loop.quit)
    loop.run()


def check_tree(pyatspi, app, secrets, what):
    """No object tells a secret; password fields tell no text and no length."""
    password_fields = 0
    for node in walk(app):
        try:
            role = node.getRole()
        except Exception:
            continue
        words = texts_of(pyatspi, node)
        for secret in secrets:
            if any(secret in w for w in words):
                fail("%s: %s tells the password %s" % (what, node.name, secret))
        if role == pyatspi.ROLE_PASSWORD_TEXT:
            password_fields += 1
            try:
                text = node.queryText()
            except Exception:  # no text interface: nothing to read
                continue
            fail("%s: password field %s has a text of %d characters"
                 % (what, node.name, text.characterCount))
    return password_fields


def run(pyatspi, exe, tables, env, root, stored):
    rows = [("Local", "127.0.0.1", "27960", STORED_MOD, STORED_RCON)] if stored else []
    folder = program_folder(os.path.join(root, "stored" if stored else "first"), exe, tables, rows)
    proc = start_program(folder, env, root, "home-stored" if stored else "home-first")
    what = "connect window" if stored else "wizard"
    try:
        app = wait_for(lambda: find_app(pyatspi, proc.pid), DEADLINE_S)
        if app is None:
            fail("%s: the program never reached the accessibility bus" % what)
            return
        # The window with its password fields is there.
        fields = wait_for(lambda: [n for n in walk(app)
                                   if n.getRole() == pyatspi.ROLE_PASSWORD_TEXT], DEADLINE_S)
        if not fields:
            fail("%s: no password field is shown as one" % what)
            return
        if stored:
            # The stored passwords reach the fields once the key is there.
            time.sleep(1.5)
            count = check_tree(pyatspi, app, [STORED_RCON, STORED_MOD], what)
            for secret in (STORED_RCON, STORED_MOD):
                for node in walk(app):
                    words = texts_of(pyatspi, node)
                    if node.getRole() == pyatspi.ROLE_PASSWORD_TEXT and any(
                            w == "*" * len(secret) for w in words):
                        fail("%s: %s tells a password's length" % (what, node.name))
            if count < 2:
                fail("%s: %d password fields, not 2" % (what, count))
            return
        # Typed into the wizard: a plain field first, which shows that the
        # keys and the events arrive, then a password field, whose typed
        # characters no event carries.
        events = []

        def listener(event):
            events.append((event.type, str(event.any_data)))

        for kind in ("object:text-changed:insert", "object:text-changed:delete",
                     "object:text-caret-moved", "object:property-change:accessible-value",
                     "object:property-change:accessible-name"):
            pyatspi.Registry.registerEventListener(listener, kind)
        def typable(node, role):
            state = node.getState()
            return node.getRole() == role and all(
                state.contains(s) for s in (pyatspi.STATE_ENABLED, pyatspi.STATE_SHOWING))

        def secret_fields():
            answer_messages(pyatspi, app)
            found = [n for n in walk(app) if typable(n, pyatspi.ROLE_PASSWORD_TEXT)]
            if not found:
                # The wizard opens when the connect window is activated.
                focus_window(pyatspi, fields[0], env)
            return found

        # A first start may say something in a message before the wizard.
        secret = wait_for(secret_fields, DEADLINE_S) or []
        plain = [n for n in walk(window_of(pyatspi, secret[0]) if secret else None)
                 if typable(n, pyatspi.ROLE_TEXT)]
        if not secret or not plain:
            fail("%s: no password and plain field to type into" % what)
            return
        focus_window(pyatspi, plain[0], env)
        type_into(pyatspi, plain[0], "probe", env)
        probe = plain[0].queryText()
        if "probe" not in probe.getText(0, probe.characterCount):
            fail("%s: typing did not reach the plain field" % what)
        if not any(kind == "object:text-changed:insert" for kind, _ in events):
            fail("%s: no text event was heard from the plain field" % what)
        events.clear()
        type_into(pyatspi, secret[0], TYPED, env)
        for kind, data in events:
            if data.strip() and any(c in data for c in TYPED):
                fail("%s: the event %s carries %r" % (what, kind, data))
        check_tree(pyatspi, app, [TYPED], what)
    finally:
        stop_program(proc)


def main():
    exe, tables = arguments("atspi_password_test.py")

    def both(pyatspi, env, root):
        run(pyatspi, exe, tables, env, root, stored=True)
        run(pyatspi, exe, tables, env, root, stored=False)
        return failures

    status = session("passwords", ("xdotool",), both)
    if status == 0:
        print("passwords stay untold on the accessibility bus")
    return status


if __name__ == "__main__":
    sys.exit(main())
