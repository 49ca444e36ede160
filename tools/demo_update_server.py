#!/usr/bin/python3
"""The demo version server: serves a folder (by default tools/demo_update/,
the list "versionnum" and the files it names) read-only over FTP on
loopback, to one account, as the union catalogue's version server serves
the client's version update.

Usage: demo_update_server.py --user NAME --password TEXT
                             [--host H] [--port N] [--root DIR] [--log FILE]
  --port 0 picks a free port; the first line printed is "port N".
  --log FILE  every command the client sends is written there (the
              password of PASS is not).
"""
import argparse
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=10021)
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo_update"))
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--log")
    a = ap.parse_args()
    # pyftpdlib logs each command with its argument and masks PASS.
    logging.basicConfig(filename=a.log, level=logging.INFO if a.log else logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, os.path.abspath(a.root), perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.banner = "Brelmio demo version server"
    server = FTPServer((a.host, a.port), Handler)
    print("port %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()  # until the script that started it ends it


if __name__ == "__main__":
    main()
