# server.py - a stand-in for a developer machine's development server, for the remote hot-load
# tests: answers GETs on 127.0.0.1 from a JSON table of path -> list of [status, body] (the
# answers in turn, the last one repeating; other paths get 404) and appends every request's
# path to a log file, so a test can tell which requests were made and that none was.
# A body may instead name a hostile answer: "<<endless>>" (bytes until the client leaves),
# "<<close:N>>" (N bytes without Content-Length), "<<lines:N>>" (N short lines, sent as they are
# made), "<<redirect:PATH>>" (302 to PATH on this server) or "<<trailers>>" (a chunked body, then
# trailer lines until the client leaves: 499 of them, then one that reads like a status line,
# over and over; "<<trailers:empty>>" sends the empty body, its last chunk straight after the
# head).
# Usage: server.py PORT TABLE.json REQUESTS.log   (writes REQUESTS.log.ready once listening)
import http.server
import json
import socketserver
import sys
import threading
import time

port, table_path, log_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
with open(table_path) as f:
    table = json.load(f)
served = {}
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with lock:
            with open(log_path, "a") as log:
                log.write(self.path + "\n")
            answers = table.get(self.path)
            if answers:
                n = served.get(self.path, 0)
                served[self.path] = n + 1
                status, body = answers[min(n, len(answers) - 1)]
            else:
                status, body = 404, "not here\n"
        if body.startswith("<<") and body.endswith(">>"):
            try:
                self.hostile(body[2:-2])
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def hostile(self, kind):
        name, _, arg = kind.partition(":")
        if name == "redirect":
            self.send_response(302)
            self.send_header("Location", arg)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if name == "trailers":
            body = b"" if arg == "empty" else b"5\r\nhello\r\n"
            self.wfile.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + body + b"0\r\n")
            lines = ((b"X-Trailer: " + b"t" * 50 + b"\r\n") * 499 + b"HTTP/1.1: r\r\n") * 2
            while True:
                self.wfile.write(lines)
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        block = b"x" * 65536
        if name == "endless":
            while True:
                self.wfile.write(block)
        elif name == "close":
            left = int(arg)
            while left > 0:
                n = min(left, len(block))
                self.wfile.write(block[:n])
                left -= n
        elif name == "lines":
            count = int(arg)
            for start in range(0, count, 10000):
                lines = "".join("%d\n" % (i % 1000) for i in range(start, min(count, start + 10000)))
                self.wfile.write(lines.encode())
        self.close_connection = True

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    allow_reuse_address = True
    daemon_threads = True


# Another test may still hold the port for a moment.
deadline = time.time() + 20
while True:
    try:
        server = Server(("127.0.0.1", port), Handler)
        break
    except OSError:
        if time.time() > deadline:
            raise
        time.sleep(0.2)
open(log_path + ".ready", "w").close()
server.serve_forever()
