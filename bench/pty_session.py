"""A talvikon run in a pseudo-terminal of 80x25, for the benchmark drivers:
started with its arguments and environment, read until a text appears,
typed at, and read to its end."""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time


class Session:
    def __init__(self, argv, env, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.seen = b""

    def wait_for(self, text, timeout):
        """Reads until text has been written; returns what was written up to
        it and it (the last 8 KiB at most), which the next wait reads past."""
        end = time.time() + timeout
        while text not in self.seen:
            if time.time() > end:
                sys.exit(f"timed out waiting for {text!r}")
            ready, _, _ = select.select([self.fd], [], [], 1)
            if ready:
                try:
                    self.seen = self.seen[-8192:] + os.read(self.fd, 65536)
                except OSError:
                    sys.exit(f"program ended early: {self.seen[-300:]!r}")
        upto = self.seen.index(text) + len(text)
        before, self.seen = self.seen[:upto], self.seen[upto:]
        return before

    def send(self, keys, pause=0.0):
        os.write(self.fd, keys)
        time.sleep(pause)

    def finish(self):
        """Reads until the program lets the terminal go; its wait status."""
        while True:
            try:
                if not os.read(self.fd, 65536):
                    break
            except OSError:
                break
        return os.waitpid(self.pid, 0)[1]
