#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The command line's bash completion as a user meets it: an interactive bash
on a pseudo-terminal, a line typed with TAB pressed, and what bash made of the
line read back. Only a real shell splits the line at = and : and keeps quotes
and backslashes in the word being completed.

Usage: completion_pty_test.py CLI COMPLETION_FILE [BASH_COMPLETION_SCRIPT]

With BASH_COMPLETION_SCRIPT the shell loads bash-completion first (as a
Debian desktop does); without it the completion file is only sourced.
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

PROMPT = "PROMPT> "
NAMES = ["Real One", "Real Other", "EU:1 Paris", "EU:2", "Alpha", "Beta=2", "Logs",
         "Dir Two", 'Quote"d']


class Shell:
    def __init__(self, env, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 200, 0, 0))
        self.read_until(PROMPT, 10)

    def read(self, quiet, limit):
        """Reads until nothing came for `quiet` seconds, at most `limit`."""
        out = b""
        end = time.monotonic() + limit
        idle_end = time.monotonic() + quiet
        while time.monotonic() < min(end, idle_end):
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    break
                if not data:
                    break
                out += data
                idle_end = time.monotonic() + quiet
        return out.decode("utf-8", "replace")

    def read_until(self, marker, limit):
        out = ""
        end = time.monotonic() + limit
        while marker not in out and time.monotonic() < end:
            out += self.read(0.2, max(0.0, end - time.monotonic()))
        return out

    def type(self, text):
        os.write(self.fd, text.encode())

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def complete(shell, line):
    """Types `line` (TABs included), then turns the line into a command that
    prints each of its words as bash reads them. Returns the words and what
    bash showed between the TABs and that command."""
    shell.type(line)
    shown = shell.read(0.7, 15)
    # Go to the start of the line, make it a printf of its own words, add a
    # word END at its end (glued to the last word unless bash ended it with a
    # space), and run it.
    shell.type("\x01printf '<%s>\\n' \x05END\r")
    shell.type("echo @@DO''NE\r")
    out = shell.read_until("@@DONE", 10)
    if "@@DONE" not in out:
        shell.type("\x03")
        shell.read_until(PROMPT, 5)
        return None, shown + out
    words = re.findall(r"^<(.*)>\r?$", out.split("@@DONE")[0], re.MULTILINE)
    return words, shown


def main():
    cli, completion = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    loader = sys.argv[3] if len(sys.argv) > 3 else None
    if loader and not os.path.exists(loader):
        print(f"{loader} is missing (Debian package bash-completion)")
        return 1
    work = tempfile.mkdtemp()
    try:
        # A program folder whose path holds a blank, with stored servers.
        program = os.path.join(work, "my prog")
        os.makedirs(os.path.join(program, "data"))
        with open(os.path.join(program, "data", "servers.db"), "w", newline="") as f:
            f.write("ServerName,IP,Port,ModPass,RconPass\r\n")
            for port, name in enumerate(NAMES, 27960):
                quoted = name.replace('"', '""')
                f.write(f'"{quoted}",127.0.0.1,{port},,\r\n')
        home = os.path.join(work, "home")
        # Folders in the shell's current folder named as stored servers are:
        # the names are no file names, and complete without a slash.
        os.makedirs(os.path.join(home, "Logs"))
        os.makedirs(os.path.join(home, "Dir Two"))
        # A program folder in the home folder, given as ~/...
        os.makedirs(os.path.join(home, "tilde prog", "data"))
        with open(os.path.join(home, "tilde prog", "data", "servers.db"), "w", newline="") as f:
            f.write("ServerName,IP,Port,ModPass,RconPass\r\nTilde Only,127.0.0.1,27960,,\r\n")
        env = {
            "PATH": os.path.dirname(cli) + ":/usr/bin:/bin",
            "HOME": home,
            "TERM": "dumb",
            "PS1": PROMPT,
            "INPUTRC": "/dev/null",
            "LANG": "C.UTF-8",
            "XDG_DATA_HOME": os.path.join(home, "data"),
        }
        shell = Shell(env, home)
        try:
            if loader:
                shell.type(f"source '{loader}'\r")
                shell.read_until(PROMPT, 10)
            shell.type(f"source '{completion}' || echo @@UN''LOADED; "
                       "declare -F _init_completion >/dev/null; echo @@LOAD$?\r")
            loaded = shell.read_until("@@LOAD", 10) + shell.read(0.2, 1)
            expected_loaded = "@@LOAD0" if loader else "@@LOAD1"
            if expected_loaded not in loaded or "@@UNLOADED" in loaded:
                print(f"loading the completion gave: {loaded!r}")
                return 1

            cmd = "ostrel-tarvex-cli"
            bs = program.replace(" ", "\\ ")
            # (typed after the command name, the words bash then reads, what
            # a double TAB must list)
            # A first TAB that completes part of a word lists nothing: the
            # list comes with the next two.
            cases = [
                (f"--program-dir={bs} status Rea\t\t\t",
                 [f"--program-dir={program}", "status", "Real OEND"], ["Real One", "Real Other"]),
                (f"--program-dir \"{program}\" status Real\\ Ot\t",
                 ["--program-dir", program, "status", "Real Other", "END"], []),
                (f"--program-dir={bs} status \"Real On\t",
                 [f"--program-dir={program}", "status", "Real One", "END"], []),
                (f"--program-dir={bs} status 'Real On\t",
                 [f"--program-dir={program}", "status", "Real One", "END"], []),
                (f"--program-dir={bs} status EU:1\t",
                 [f"--program-dir={program}", "status", "EU:1 Paris", "END"], []),
                (f"--program-dir={bs} status EU:\t\t",
                 [f"--program-dir={program}", "status", "EU:END"], ["1 Paris", "2"]),
                (f"--program-dir={bs} --json status Alpha Beta=\t",
                 [f"--program-dir={program}", "--json", "status", "Alpha", "Beta=2", "END"], []),
                (f"--program-dir={bs} rcon Alpha Al\t",
                 [f"--program-dir={program}", "rcon", "Alpha", "AlEND"], []),
                (f"--program-dir={bs} rcon --target Real\\ Ot\t",
                 [f"--program-dir={program}", "rcon", "--target", "Real Other", "END"], []),
                (f"--program-dir={bs} mod --target=EU:1\t",
                 [f"--program-dir={program}", "mod", "--target=EU:1 Paris", "END"], []),
                (f"--program-dir={bs} rcon --all Re\t",
                 [f"--program-dir={program}", "rcon", "--all", "ReEND"], []),
                (f"--program-dir={bs} sta\t", [f"--program-dir={program}", "status", "END"], []),
                ("status --for\t", ["status", "--format", "END"], []),
                ("status --format=prom\t", ["status", "--format=prometheus", "END"], []),
                ("status --format \t\t", ["status", "--format", "END"],
                 ["text", "json", "prometheus", "nagios"]),
                ("status --format=js\t", ["status", "--format=json", "END"], []),
                ("watch --webhook-f\t", ["watch", "--webhook-format", "END"], []),
                ("watch --webhook-format=dis\t", ["watch", "--webhook-format=discord", "END"], []),
                (f"--program-dir={bs} watch --target Lo\t",
                 [f"--program-dir={program}", "watch", "--target", "Logs", "END"], []),
                ("watch-key ex\t", ["watch-key", "export", "END"], []),
                (f"--program-dir={bs} status Lo\t",
                 [f"--program-dir={program}", "status", "Logs", "END"], []),
                (f"--program-dir={bs} rcon --target Lo\t",
                 [f"--program-dir={program}", "rcon", "--target", "Logs", "END"], []),
                (f"--program-dir={bs} status Dir\t",
                 [f"--program-dir={program}", "status", "Dir Two", "END"], []),
                (f"--program-dir={bs} status \"Dir\t",
                 [f"--program-dir={program}", "status", "Dir Two", "END"], []),
                (f"--program-dir={bs} status 'Dir\t",
                 [f"--program-dir={program}", "status", "Dir Two", "END"], []),
                (f"--program-dir={bs} status Quo\t",
                 [f"--program-dir={program}", "status", 'Quote"d', "END"], []),
                ("--program-dir ~/tilde\\ prog status Til\t",
                 ["--program-dir", os.path.join(home, "tilde prog"), "status", "Tilde Only",
                  "END"], []),
                ("--program-dir ~/'tilde prog' rcon --target Til\t",
                 ["--program-dir", os.path.join(home, "tilde prog"), "rcon", "--target",
                  "Tilde Only", "END"], []),
                (f"--program-dir={work}/my\\ pr\t", [f"--program-dir={program}/END"], []),
            ]
            failures = 0
            for typed, words, listed in cases:
                got, shown = complete(shell, f"{cmd} {typed}")
                want = [cmd] + words
                missing = [item for item in listed if item not in shown]
                if got != want or missing:
                    failures += 1
                    print(f"FAIL {typed!r}\n  words: {got}\n  want:  {want}")
                    if missing:
                        print(f"  not listed: {missing}")
                    print(f"  shown: {shown!r}")
                else:
                    print(f"ok   {typed!r}")
            print(f"{len(cases) - failures} of {len(cases)} completions as expected "
                  f"({'with' if loader else 'without'} bash-completion)")
            return 1 if failures else 0
        finally:
            shell.close()
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
