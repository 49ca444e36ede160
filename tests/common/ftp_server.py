#!/usr/bin/python3
"""A loopback FTP server for the tests: serves ROOT read-only to one user.

Usage: ftp_server.py ROOT USER PASSWORD [LOGFILE [BYTES_PER_SECOND [MODE]]]

Binds 127.0.0.1 on a free port and prints the port on its first line.  With
LOGFILE every command is logged there; with BYTES_PER_SECOND downloads are
slowed to that rate.  MODE, a comma-separated list, makes the server
misbehave: "no-size" answers SIZE with 502, "no-mlst" answers MLST with 502,
"half:NAME" sends the first half of the file NAME (a path under ROOT) on
RETR and then says 226 as for a whole file.  Ends when its standard input
closes (the test that started it has gone).
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    log = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else None
    rate = int(sys.argv[5]) if len(sys.argv) > 5 and sys.argv[5] else 0
    mode = [m for m in sys.argv[6].split(",") if m] if len(sys.argv) > 6 else []
    halved = {os.path.realpath(os.path.join(root, m[5:])) for m in mode if m.startswith("half:")}
    if log:
        logging.basicConfig(filename=log, level=logging.INFO)
    else:
        logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")

    class Handler(FTPHandler):
        def ftp_SIZE(self, path):
            if "no-size" in mode:
                self.respond("502 Command not implemented.")
                return
            return FTPHandler.ftp_SIZE(self, path)

        def ftp_MLST(self, path):
            if "no-mlst" in mode:
                self.respond("502 Command not implemented.")
                return
            return FTPHandler.ftp_MLST(self, path)

        def ftp_RETR(self, file):
            if os.path.realpath(file) not in halved:
                return FTPHandler.ftp_RETR(self, file)
            with open(file, "rb") as f:
                data = f.read()
            self.push_dtp_data(data[:len(data) // 2], isproducer=False, cmd="RETR")
            return file

    Handler.authorizer = authorizer
    Handler.banner = "brelmio test server"
    if rate > 0:
        class Throttled(ThrottledDTPHandler):
            pass
        Throttled.read_limit = rate
        Throttled.write_limit = rate
        Handler.dtp_handler = Throttled

    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)

    def watch_stdin():
        while sys.stdin.buffer.read(1024):
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
