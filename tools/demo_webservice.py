#!/usr/bin/env python3
"""The union catalogue's web service, as far as the client meets it: the
pages of the record requests (deletion, merge, problem report) and the two
documentation sites, on loopback.

A request page shows what it was asked (the form-decoded parameters) and a
button 确认; pressing it sets the page's hidden element "Mess" to "关闭",
which tells the client's web page window that the conversation is over.
Every request is written to the log as one JSON line:
    {"path": "/human/jsp/ReportRecord.jsp", "params": [["ids", "..."], ...]}

Usage: demo_webservice.py [--port N] [--host H] [--log FILE]
                          [--close-after S] [--mode normal|no-mess|never]
  --port 0 picks a free port; the first line printed is "port N".
  --close-after S  the request pages set "Mess" to "关闭" by themselves
                   after S seconds (as if 确认 had been pressed).
  --mode no-mess   request pages carry no element "Mess".
  --mode never     requests are accepted and never answered.
"""
import argparse
import html
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

REQUEST_PAGES = {
    "/human/jsp/DelRecord.jsp": "删除记录请求",
    "/human/jsp/MergeRecord.jsp": "合并记录请求",
    "/human/jsp/ReportRecord.jsp": "记录问题报告",
}


def request_page(title, params, mode, close_after):
    rows = "".join(
        "<tr><th>%s</th><td>%s</td></tr>" % (html.escape(k), html.escape(v).replace("\n", "<br>"))
        for k, v in params)
    mess = "" if mode == "no-mess" else '<input type="hidden" name="Mess" id="Mess" value="">'
    auto = ""
    if close_after is not None and mode != "no-mess":
        auto = ("<script>setTimeout(function(){document.getElementById('Mess').value='关闭';"
                "document.getElementById('state').textContent='已处理';}, %d);</script>"
                % int(close_after * 1000))
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%(title)s</title>
<style>body{font-family:"WenQuanYi Micro Hei",sans-serif;font-size:13px;margin:6px}
th{text-align:left;padding-right:8px}</style></head>
<body><h3>%(title)s</h3><table>%(rows)s</table>
<form onsubmit="return false">%(mess)s
<button id="ok" onclick="var m=document.getElementById('Mess');if(m)m.value='关闭';
document.getElementById('state').textContent='已处理';">确认</button>
<span id="state"></span></form>%(auto)s</body></html>
""" % {"title": html.escape(title), "rows": rows, "mess": mess, "auto": auto}


def doc_page(title, detail):
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%s</title></head>
<body style="font-family:'WenQuanYi Micro Hei',sans-serif"><h2>%s</h2><p>%s</p>
<p><a id="filelink" href="file:///etc/hostname">file</a>
<a id="jslink" href="javascript:document.title='ran'">script</a></p></body></html>
""" % (html.escape(title), html.escape(title), html.escape(detail))


class Handler(BaseHTTPRequestHandler):
    server_version = "DemoWebService/1"

    def log_message(self, fmt, *args):  # the JSON log is the record
        pass

    def do_GET(self):
        parts = urlsplit(self.path)
        params = parse_qsl(parts.query, keep_blank_values=True)
        if parts.path == "/favicon.ico":  # the browser's own request
            self.send_error(404)
            return
        self.server.write_log({"path": parts.path, "params": [list(p) for p in params]})
        if self.server.mode == "never" and parts.path in REQUEST_PAGES:
            time.sleep(3600)
            return
        if parts.path in REQUEST_PAGES:
            body = request_page(REQUEST_PAGES[parts.path], params, self.server.mode, self.server.close_after)
        elif parts.path.startswith("/marc/bibliographic/bd") and parts.path.endswith(".html"):
            name = parts.path[len("/marc/bibliographic/bd"):-len(".html")]
            body = doc_page("MARC 21 " + name, "MARC 21 Format for Bibliographic Data: " + name)
        elif parts.path == "/file.bin":
            # An answer the browser would save as a file.
            data = b"\x00" * 64
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        elif parts.path == "/" and parts.query:
            body = doc_page("RDA Toolkit", parts.query)
        else:
            self.send_error(404)
            return
        data = body.encode("utf-8")
        # text/html: a page the browser would take as a file (octet-stream)
        # would be a download, which the client refuses.
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, log, mode, close_after):
        super().__init__(address, Handler)
        self.log_path = log
        self.mode = mode
        self.close_after = close_after
        self.lock = threading.Lock()

    def write_log(self, entry):
        line = json.dumps(entry, ensure_ascii=False)
        with self.lock:
            if self.log_path:
                with open(self.log_path, "a", encoding="utf-8") as f:
                    f.write(line + "\n")
            else:
                print(line, flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8012)
    ap.add_argument("--log")
    ap.add_argument("--close-after", type=float)
    ap.add_argument("--mode", choices=["normal", "no-mess", "never"], default="normal")
    a = ap.parse_args()
    server = Server((a.host, a.port), a.log, a.mode, a.close_after)
    print("port %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
