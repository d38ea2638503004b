#!/usr/bin/env python3
"""A small HTTP/1.1 file server for the tests, on 127.0.0.1 only.

Serves the files under ROOT. Prints the chosen port on the first line of standard output.
Every request is appended to ROOT/.requests as "GET /path". Faults are read from ROOT/.faults
on every request, one rule a line: "PATH MODE ARG" with MODE one of
  404   answer 404 Not Found
  slow  send the body in 1024-byte pieces, sleeping ARG milliseconds before each
  cut   announce the whole length, send ARG bytes of the body, then close the connection
  stall send ARG bytes of the body, then keep the connection open without sending more
  mute  take the request and never answer it
"""

import http.server
import os
import socketserver
import sys
import threading
import time
import urllib.parse

ROOT = os.path.abspath(sys.argv[1])
LOG_LOCK = threading.Lock()


def read_faults():
    faults = {}
    try:
        with open(os.path.join(ROOT, ".faults"), encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2:
                    faults[parts[0]] = (parts[1], int(parts[2]) if len(parts) > 2 else 0)
    except FileNotFoundError:
        pass
    return faults


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # quiet
        pass

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        with LOG_LOCK:
            with open(os.path.join(ROOT, ".requests"), "a", encoding="utf-8") as log:
                log.write("GET " + path + "\n")
        mode, arg = read_faults().get(path, ("", 0))
        if mode == "mute":
            time.sleep(3600)
            return
        local = os.path.normpath(os.path.join(ROOT, urllib.parse.unquote(path).lstrip("/")))
        if mode == "404" or not local.startswith(ROOT) or not os.path.isfile(local):
            body = b"not found"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        with open(local, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            if mode == "slow":
                for start in range(0, len(data), 1024):
                    time.sleep(arg / 1000.0)
                    self.wfile.write(data[start:start + 1024])
                    self.wfile.flush()
            elif mode == "cut":
                self.wfile.write(data[:arg])
                self.wfile.flush()
                self.close_connection = True
            elif mode == "stall":
                self.wfile.write(data[:arg])
                self.wfile.flush()
                time.sleep(3600)
            else:
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
