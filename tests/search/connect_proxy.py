#!/usr/bin/env python3
"""A tiny HTTP CONNECT proxy for the Z39.50 tests.

Listens on 127.0.0.1 (a free port), prints "port N" once it listens, writes
the head of every request it gets to --log, and opens a tunnel to the named
target.  With --auth USER:PASSWORD a request without the matching
"Proxy-Authorization: Basic" header is answered with 407.
"""
import argparse
import base64
import socket
import sys
import threading


def relay(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    finally:
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client, args, log_lock):
    head = b""
    while b"\r\n\r\n" not in head and len(head) < 16384:
        chunk = client.recv(1)
        if not chunk:
            client.close()
            return
        head += chunk
    text = head.decode("latin-1")
    if args.log:
        with log_lock, open(args.log, "a", encoding="latin-1") as f:
            f.write(text.replace("\r\n", "\n"))
    lines = text.split("\r\n")
    parts = lines[0].split()
    if len(parts) < 2 or parts[0] != "CONNECT":
        client.sendall(b"HTTP/1.0 405 Method Not Allowed\r\n\r\n")
        client.close()
        return
    if args.auth:
        wanted = "Basic " + base64.b64encode(args.auth.encode()).decode()
        given = [l.split(":", 1)[1].strip() for l in lines[1:]
                 if l.lower().startswith("proxy-authorization:")]
        if wanted not in given:
            client.sendall(b"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n")
            client.close()
            return
    host, _, port = parts[1].rpartition(":")
    try:
        upstream = socket.create_connection((host, int(port)), timeout=5)
        upstream.settimeout(None)
    except (OSError, ValueError):
        client.sendall(b"HTTP/1.0 502 Bad Gateway\r\n\r\n")
        client.close()
        return
    client.sendall(b"HTTP/1.0 200 Connection established\r\n\r\n")
    threading.Thread(target=relay, args=(client, upstream), daemon=True).start()
    relay(upstream, client)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--auth")
    p.add_argument("--log")
    args = p.parse_args()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("port", listener.getsockname()[1], flush=True)
    log_lock = threading.Lock()
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, args, log_lock), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
