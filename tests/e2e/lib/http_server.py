"""A small web server on 127.0.0.1 for the updater's scenarios: it serves
component lists and installers from memory, in a thread of the test process,
and can misbehave on purpose (answer slowly, stop in the middle of a file, fall
silent with the connection open, announce another length, answer with an
error status).

    with ComponentServer() as server:
        server.add("/setup.exe", data, bytes_per_second=60000)
        server.add("/list.txt", component_list([
            entry("Tool", server.url("/setup.exe"), data, "/S")]))
        ... "/URL:" + server.url("/list.txt") ...

Wine's programs reach it at the same address, since Wine uses the host's
network. Every file it served, and how far, is in `served`. It only ever
listens on the loopback address, and every wait in it is bounded.
"""
import hashlib
import socket
import threading
import time
from dataclasses import dataclass
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LIST_HEADER = "NYX COMPONENT LIST 1"
LIST_END = "END OF LIST"
HOST = "127.0.0.1"
# A slow answer never takes longer than this, whatever its rate.
LONGEST_ANSWER_S = 60


def entry(name, url, data, arguments="", size=None, sha256=None):
    """The lines of one component; `size` and `sha256` default to `data`'s."""
    lines = [f"[{name}]", f"url = {url}",
             f"size = {len(data) if size is None else size}",
             f"sha256 = {hashlib.sha256(data).hexdigest() if sha256 is None else sha256}"]
    if arguments:
        lines.append(f"arguments = {arguments}")
    return lines


def component_list(entries, end=True):
    """A component list's bytes from entry() line lists (CR LF lines, as a
    publisher on Windows saves them); end=False leaves out the end line."""
    lines = [LIST_HEADER] + [line for e in entries for line in e]
    if end:
        lines.append(LIST_END)
    return "".join(line + "\r\n" for line in lines).encode("utf-8")


def free_port():
    """A loopback port where nothing listens (an unreachable server)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


@dataclass
class Route:
    data: bytes
    status: int = 200
    stop_after: int = None        # closes the connection after this many bytes
    stall_after: int = None       # then sends nothing more, the connection kept open
    announce: int = None          # Content-Length to send; default len(data)
    bytes_per_second: int = None  # sends at about this rate


@dataclass
class Served:
    path: str
    sent: int                     # bytes of the body that went out so far


class ComponentServer:
    def __init__(self):
        self.routes = {}
        self.served = []
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                route = server.routes.get(self.path)
                if route is None:
                    body = b"not here"
                    self.send_response(404)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                self.send_response(route.status)
                length = len(route.data) if route.announce is None else route.announce
                self.send_header("Content-Length", str(length))
                self.send_header("Content-Type", "application/octet-stream")
                self.end_headers()
                end = len(route.data) if route.stop_after is None else route.stop_after
                if route.stall_after is not None:
                    end = route.stall_after
                record = Served(self.path, 0)
                with server._lock:
                    server.served.append(record)
                try:
                    self._send(route, route.data[:end], record)
                    if route.stall_after is not None:
                        server._stopping.wait(LONGEST_ANSWER_S)
                        self.close_connection = True
                except (BrokenPipeError, ConnectionResetError):
                    self.close_connection = True  # the client went away
                if route.stop_after is not None:
                    self.close_connection = True

            def _send(self, route, body, record):
                chunk = max(1, route.bytes_per_second // 20) if route.bytes_per_second else len(body)
                deadline = time.monotonic() + LONGEST_ANSWER_S
                while record.sent < len(body) and not server._stopping.is_set():
                    part = body[record.sent:record.sent + chunk]
                    self.wfile.write(part)
                    self.wfile.flush()
                    record.sent += len(part)
                    if route.bytes_per_second:
                        if time.monotonic() > deadline:
                            break
                        time.sleep(0.05)

            def log_message(self, *args):
                pass

        self._server = ThreadingHTTPServer((HOST, 0), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever,
                                        kwargs={"poll_interval": 0.1}, daemon=True)

    @property
    def port(self):
        return self._server.server_address[1]

    def url(self, path):
        return f"http://{HOST}:{self.port}{path}"

    def add(self, path, data, **how):
        """Serves `data` at `path`; `how` are Route's fields."""
        self.routes[path] = Route(data, **how)
        return self.url(path)

    def sent(self, path):
        """Bytes sent of each answer to `path`, in order."""
        with self._lock:
            return [s.sent for s in self.served if s.path == path]

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._stopping.set()
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=10)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
