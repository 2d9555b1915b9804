#!/usr/bin/env python3
"""A small HTTPS server for the update-check tests, on 127.0.0.1.

Serves the files of --root under /files/, and a few misbehaving answers:
  /redirect/N/REST   answers 302 to /redirect/N-1/REST, and /REST at 0
  /to-http/REST      answers 302 to the same server over plain http
  /stall             sends the headers and a few bytes, then nothing for an hour
  /short/NAME        promises more bytes than the file holds, then closes
  /endless[/NAME]    sends bytes without end and without announcing a length
  /huge              announces 2 GiB and starts sending them
  /trickle           announces a million bytes and sends two every half second
Anything else is 404. The chosen port is written to --port-file once the server listens.
With --plain-port-file the same answers are also given over plain http on a second port, which
/to-http/ then points at (so a client that followed it would get the file).
"""
import argparse
import http.server
import os
import ssl
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, length=None):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def send_forever(self, block, pause=0):
        # Until the client gives up and the connection breaks.
        try:
            while True:
                self.wfile.write(block)
                self.wfile.flush()
                if pause:
                    time.sleep(pause)
        except OSError:
            self.close_connection = True

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def read_file(self, name):
        path = os.path.join(self.server.root, name)
        if "/" in name or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        path = self.path
        with open(os.path.join(self.server.root, "requests.log"), "a") as log:
            log.write("%s %s %s\n" % (path, self.headers.get("User-Agent"), self.headers.get("Accept")))
        if path.startswith("/redirect/"):
            count, _, rest = path[len("/redirect/"):].partition("/")
            n = int(count)
            self.redirect("/%s" % rest if n == 0 else "/redirect/%d/%s" % (n - 1, rest))
        elif path.startswith("/to-http/"):
            port = self.server.plain_port or self.server.server_port
            self.redirect("http://127.0.0.1:%d/%s" % (port, path[len("/to-http/"):]))
        elif path == "/stall":
            self.send_body(b"partial", length=1000)
            time.sleep(3600)
        elif path == "/endless" or path.startswith("/endless/"):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            self.send_forever(b"x" * 65536)
        elif path == "/huge":
            self.send_response(200)
            self.send_header("Content-Length", str(2 << 30))
            self.end_headers()
            self.send_forever(b"x" * 65536)
        elif path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.send_forever(b"xy", pause=0.5)
        elif path.startswith("/short/"):
            body = self.read_file(path[len("/short/"):])
            if body is None:
                self.send_error(404)
            else:
                self.send_body(body, length=len(body) + 1000)
                self.close_connection = True
        elif path.startswith("/files/"):
            body = self.read_file(path[len("/files/"):])
            if body is None:
                self.send_error(404)
            else:
                self.send_body(body)
        else:
            self.send_error(404)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--plain-port-file")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.plain_port = None
    if args.plain_port_file:
        plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        plain.daemon_threads = True
        plain.root = args.root
        plain.plain_port = None
        server.plain_port = plain.server_port
        threading.Thread(target=plain.serve_forever, daemon=True).start()
        write_port(args.plain_port_file, plain.server_port)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    write_port(args.port_file, server.server_port)
    server.serve_forever()


def write_port(path, port):
    with open(path + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(path + ".tmp", path)


if __name__ == "__main__":
    main()
