#!/usr/bin/python3
"""A program on a pseudo-terminal, shown by pyte's emulator; driven over stdin.

    pyte_terminal.py COLUMNS ROWS TERM PROGRAM     (TERM "-": none at all)

Commands, one a line on standard input:
    k HEX   type these bytes
    d       everything the program has written so far goes to the emulator,
            then the screen is printed: a line "rc N" (N is "-" while the
            program runs), ROWS lines of characters, ROWS lines of
            backgrounds (0-7 in the text palette's order, "-" for the
            terminal's own, "?" for anything else)
    q       stop
"""
import errno
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios

import pyte

# The SGR colour names pyte gives, in the text palette's order.
PALETTE = {"black": "0", "blue": "1", "green": "2", "cyan": "3",
           "red": "4", "magenta": "5", "brown": "6", "white": "7", "default": "-"}


def main():
    columns, rows, term, program = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        env = dict(os.environ)
        if term == "-":
            env.pop("TERM", None)
        else:
            env["TERM"] = term
        os.execve(program, [program], env)
    screen = pyte.Screen(columns, rows)
    stream = pyte.ByteStream(screen)
    status = None

    def drain():
        nonlocal status
        while status is None:
            ready, _, _ = select.select([master], [], [], 0)
            if not ready:
                return
            try:
                data = os.read(master, 65536)
            except OSError as error:
                if error.errno != errno.EIO:
                    raise
                data = b""
            if data:
                stream.feed(data)
                continue
            _, raw = os.waitpid(pid, 0)
            status = os.waitstatus_to_exitcode(raw)

    for line in sys.stdin:
        command = line.split()
        if not command:
            continue
        if command[0] == "k":
            os.write(master, bytes.fromhex(command[1]))
        elif command[0] == "d":
            drain()
            out = ["rc " + ("-" if status is None else str(status))]
            for y in range(rows):
                out.append("".join(screen.buffer[y][x].data or " " for x in range(columns)))
            for y in range(rows):
                out.append("".join(PALETTE.get(screen.buffer[y][x].bg, "?")
                                   for x in range(columns)))
            sys.stdout.write("\n".join(out) + "\n")
            sys.stdout.flush()
        elif command[0] == "q":
            break
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
