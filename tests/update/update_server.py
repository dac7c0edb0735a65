"""A small update server for the update assistant's tests, on the loopback only.

    python3 update_server.py <folder>

Serves the files of <folder> and prints the port it listens on as its first line. Besides the
plain files it answers some addresses the way troublesome servers do:

    /status/<code>        that status with an empty body
    /short/<file>         announces the file's length but sends only half of it, then closes
    /chunked/<file>       the file without a Content-Length (chunked)
    /slow/<file>          the head at once, then nothing for a minute
    /mute/<anything>      reads the request, then sends nothing at all for a minute
    /trickle/<file>       announces the file's length, then sends one byte every 0.2 s
    /endless/<anything>   200 without a length, then bytes until the client goes
    /huge/<anything>      announces 10^12 bytes, then bytes until the client goes
    /padded/<file>        the file followed by 8 MB of zeros, the whole length announced

Every request's path is appended, one line each, to the file "requests.log" beside the files.
"""
import http.server
import os
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _file(self, name):
        with open(os.path.join(self.server.folder, name), "rb") as f:
            return f.read()

    def _endless(self):
        block = b"[Eintrag]\r\nSaveAsPath=x\r\n" * 2048
        try:
            while True:
                self.wfile.write(block)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def do_GET(self):
        with open(os.path.join(self.server.folder, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        parts = self.path.split("/", 2)
        kind = parts[1] if len(parts) > 2 else ""
        rest = parts[2] if len(parts) > 2 else ""
        if kind == "status":
            self.send_response(int(rest))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif kind == "short":
            body = self._file(rest)
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif kind == "chunked":
            body = self._file(rest)
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"%x\r\n%s\r\n0\r\n\r\n" % (len(body), body))
        elif kind == "mute":
            time.sleep(60)
            self.close_connection = True
        elif kind == "trickle":
            body = self._file(rest)
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                for i in range(len(body)):
                    self.wfile.write(body[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.2)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif kind == "endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self._endless()
        elif kind == "huge":
            self.send_response(200)
            self.send_header("Content-Length", str(10 ** 12))
            self.end_headers()
            self._endless()
        elif kind == "padded":
            body = self._file(rest) + bytes(8 * 1024 * 1024)
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif kind == "slow":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.flush()
            time.sleep(60)
        else:
            super().do_GET()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    folder = sys.argv[1]
    server = Server(("127.0.0.1", 0), lambda *a, **k: Handler(*a, directory=folder, **k))
    server.folder = folder
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
