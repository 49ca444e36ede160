#!/usr/bin/python3
"""A loopback FTP server for the tests: serves ROOT read-only to one user.

Usage: ftp_server.py ROOT USER PASSWORD [LOGFILE [BYTES_PER_SECOND]]

Binds 127.0.0.1 on a free port and prints the port on its first line.  With
LOGFILE every command is logged there; with BYTES_PER_SECOND downloads are
slowed to that rate.  Ends when its standard input closes (the test that
started it has gone).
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
    rate = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    if log:
        logging.basicConfig(filename=log, level=logging.INFO)
    else:
        logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")

    class Handler(FTPHandler):
        pass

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
