#!/usr/bin/python3
# https-server.py CERT KEY DOCROOT [LOG]: a loopback HTTPS server for tests. Prints "PORT n" once it listens.
# GET /path serves DOCROOT/path (404 when missing); DOCROOT/path.status, when present, holds the status to send;
# with DOCROOT/path.truncate present, only the first half of the body is sent before the connection closes.
# Each request's path is appended to LOG, when given, before it is answered.
# Special paths: /__headers echoes the request headers, /__redirect/P redirects to /P, /__redirect-http/P
# redirects to plain http, /__stall sends half a body and then nothing. The server ends when its standard input
# closes (the test that started it has ended) or on SIGTERM.
import http.server, os, ssl, sys, threading, time

cert, key, root = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3])
log = sys.argv[4] if len(sys.argv) > 4 else None
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def send(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if log:
            with log_lock, open(log, "a") as f:
                f.write(self.path + "\n")
        if path == "/__headers":
            self.send(200, str(self.headers).encode())
        elif path.startswith("/__redirect/"):
            self.send(302, headers=[("Location", path[len("/__redirect"):])])
        elif path.startswith("/__redirect-http/"):
            port = self.server.server_address[1]
            self.send(302, headers=[("Location", "http://127.0.0.1:%d%s" % (port, path[len("/__redirect-http"):]))])
        elif path == "/__stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(60)
        else:
            self.serve_file(path)

    def serve_file(self, path):
        full = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            self.send(404, b"not found")
            return
        status = 200
        if os.path.isfile(full + ".status"):
            with open(full + ".status") as f:
                status = int(f.read().strip())
        with open(full, "rb") as f:
            body = f.read()
        if os.path.isfile(full + ".truncate"):
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.send(status, body)

    def log_message(self, *args):
        pass


def end_with_stdin():
    sys.stdin.read()
    os._exit(0)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
# The handshake runs in the connection's own thread, so one stuck client cannot hold the others.
server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
threading.Thread(target=end_with_stdin, daemon=True).start()
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
