"""A small client for `xrefscan lsp` that speaks the protocol's framing
over a pipe: the protocol tests and the benchmark drive the server with it.
Every wait is bounded; a server that does not answer in time fails the
caller with the messages seen so far."""

import json
import os
import select
import subprocess
import time


class ServerGone(Exception):
    pass


def frame(body: bytes) -> bytes:
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def uri(path):
    from urllib.parse import quote
    return "file://" + quote(os.path.abspath(path))


class Client:
    def __init__(self, xrefscan, cwd, env):
        self.proc = subprocess.Popen([xrefscan, "lsp"], cwd=cwd, env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.buffer = b""
        self.next_id = 1
        self.seen = []  # every message received, in order
        self.unclaimed = []  # received, and not yet taken by a wait

    # ---- bytes ----

    def write(self, data: bytes):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        self.write(frame(json.dumps(message).encode()))

    def _read_some(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise TimeoutError("no answer in time; seen: %r" % self.seen[-5:])
        ready, _, _ = select.select([self.proc.stdout], [], [], remaining)
        if not ready:
            raise TimeoutError("no answer in time; seen: %r" % self.seen[-5:])
        chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
        if not chunk:
            raise ServerGone("the server closed its output")
        self.buffer += chunk

    def receive(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end >= 0:
                headers = self.buffer[:end].decode("ascii").split("\r\n")
                length = None
                for h in headers:
                    name, _, value = h.partition(":")
                    if name.strip().lower() == "content-length":
                        length = int(value.strip())
                assert length is not None, headers
                if len(self.buffer) >= end + 4 + length:
                    body = self.buffer[end + 4:end + 4 + length]
                    self.buffer = self.buffer[end + 4 + length:]
                    message = json.loads(body)
                    self.seen.append(message)
                    return message
            self._read_some(deadline)

    # ---- messages ----

    def request(self, method, params=None, timeout=10.0):
        rid = self.next_id
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": rid, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        return self.wait_for(lambda m: m.get("id") == rid and "method" not in m, timeout)

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)

    def wait_for(self, test, timeout=10.0):
        """The first message, received or still to come, that passes test;
        the others stay for later waits."""
        for i, message in enumerate(self.unclaimed):
            if test(message):
                return self.unclaimed.pop(i)
        deadline = time.monotonic() + timeout
        while True:
            message = self.receive(max(0.01, deadline - time.monotonic()))
            if test(message):
                return message
            self.unclaimed.append(message)

    def diagnostics(self, path, timeout=10.0):
        target = uri(path)
        message = self.wait_for(
            lambda m: m.get("method") == "textDocument/publishDiagnostics"
            and m["params"]["uri"] == target, timeout)
        return message["params"]["diagnostics"]

    def initialize(self, root, options=None):
        params = {"processId": os.getpid(), "rootUri": uri(root), "capabilities": {}}
        if options is not None:
            params["initializationOptions"] = options
        answer = self.request("initialize", params)
        self.notify("initialized", {})
        return answer

    def open(self, path, text=None, version=1):
        if text is None:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", "surrogateescape")
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri(path), "languageId": "ide", "version": version, "text": text}})

    def change(self, path, text, version):
        self.notify("textDocument/didChange", {
            "textDocument": {"uri": uri(path), "version": version},
            "contentChanges": [{"text": text}]})

    def finish(self, timeout=10.0):
        """shutdown and exit; returns the exit status."""
        self.request("shutdown")
        self.notify("exit")
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=10.0):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        try:
            return self.proc.wait(timeout)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if not self.proc.stdin.closed:
            try:
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
