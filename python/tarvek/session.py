"""The client of ``tarvek-cli session``: one JSON command a line in, JSON lines out."""

from __future__ import annotations

import collections
import json
import os
import queue
import shutil
import subprocess
import threading
from typing import Any

# Records kept for records() by default (minutes of a busy bus); beyond it the oldest go and
# are counted in `lost`.
RECORD_LIMIT = 20_000
# How long a command may take beyond its own time-out before the session counts as hung.
REPLY_GRACE_S = 30.0


class SessionError(Exception):
    """A command the session refused (``ok: false``), or a session that ended."""

    def __init__(self, message: str, reply: dict | None = None):
        super().__init__(message)
        self.reply = reply or {}


class Timeout(SessionError):
    """A wait whose record did not come in time."""


_ENDED = object()


def _find_cli(cli: str | None) -> str:
    found = cli or os.environ.get("TARVEK_CLI") or shutil.which("tarvek-cli")
    if not found:
        raise SessionError("tarvek-cli not found: pass cli=, set TARVEK_CLI or put it on PATH")
    return found


class Session:
    """A running ``tarvek-cli session`` on one device or several.

    ``Session("virtual:examples/demo.ldf", ldf="examples/demo.ldf")`` starts it; use it as a
    context manager, or call close(). Every method sends one command and returns when its
    reply came; a refused command raises SessionError with the session's text.

    With a list of devices they are ports 1, 2, ...; ``ldf`` is then the file of every port,
    or a dict of each port's own ({2: "body.ldf"}). A method that acts on a bus takes
    ``port=N`` and must be given one when several are open.
    """

    def __init__(
        self,
        device: str | list[str] | tuple[str, ...],
        ldf: str | os.PathLike | dict[int, str | os.PathLike] | None = None,
        cli: str | None = None,
        *,
        record: str | None = None,
        baud: int | None = None,
        keep: int = RECORD_LIMIT,
    ):
        args = [_find_cli(cli), "session"]
        if isinstance(ldf, dict):
            for port, path in sorted(ldf.items()):
                args += ["--ldf", f"{int(port)}={os.fspath(path)}"]
        elif ldf is not None:
            args += ["--ldf", os.fspath(ldf)]
        if record is not None:
            args += ["--record", str(record)]
        if baud is not None:
            args += ["--baud", str(baud)]
        self.devices = [device] if isinstance(device, str) else [str(d) for d in device]
        if not self.devices:
            raise ValueError("Session needs a device")
        args += self.devices
        self.device = device
        self.lost = 0  # records that arrived beyond `keep` and were not kept
        self.errors: list[str] = []  # the session's error events ("the device went away")
        self.returncode: int | None = None
        self._keep = max(1, keep)
        self._records: collections.deque = collections.deque()
        self._records_lock = threading.Lock()
        self._replies: queue.Queue = queue.Queue()
        self._command_lock = threading.Lock()
        self._stderr: list[str] = []
        self._proc = subprocess.Popen(
            args,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
            encoding="utf-8",
            bufsize=1,
        )
        self._reader = threading.Thread(target=self._read_stdout, daemon=True)
        self._reader.start()
        self._err_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._err_reader.start()
        # A file or a port that cannot be used is told here, not at the first command.
        try:
            self.ping()
        except SessionError:
            self.close()
            raise

    def __enter__(self) -> Session:
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def _read_stdout(self) -> None:
        for line in self._proc.stdout:
            try:
                item = json.loads(line)
            except ValueError:
                continue
            if isinstance(item, dict) and "reply" in item and "ok" in item:
                self._replies.put(item)
                continue
            if isinstance(item, dict) and item.get("event") == "error":
                self.errors.append(str(item.get("error", "")))
            with self._records_lock:
                if len(self._records) >= self._keep:
                    self._records.popleft()
                    self.lost += 1
                self._records.append(item)
        self._replies.put(_ENDED)

    def _read_stderr(self) -> None:
        for line in self._proc.stderr:
            self._stderr.append(line.rstrip("\n"))

    def _ended_error(self) -> SessionError:
        self._err_reader.join(timeout=2)
        told = "; ".join(self.errors + self._stderr) or "no reason given"
        return SessionError(f"the session ended: {told}")

    def command(self, cmd: dict, timeout: float | None = None) -> dict:
        """Sends one command and returns its reply; raises SessionError when it was refused
        (Timeout for a wait that timed out)."""
        line = json.dumps(cmd, separators=(",", ":")) + "\n"
        with self._command_lock:
            if self._proc.poll() is not None and self._replies.empty():
                raise self._ended_error()
            try:
                self._proc.stdin.write(line)
                self._proc.stdin.flush()
            except (BrokenPipeError, ValueError, OSError):
                raise self._ended_error() from None
            try:
                reply = self._replies.get(timeout=(timeout or 0) + REPLY_GRACE_S)
            except queue.Empty:
                raise SessionError(f"no reply to {cmd.get('cmd')!r}: the session hangs") from None
            if reply is _ENDED:
                self._replies.put(_ENDED)
                raise self._ended_error()
        if not reply.get("ok"):
            error = str(reply.get("error", "refused"))
            if error == "timeout":
                raise Timeout(f"{cmd.get('cmd')}: timeout", reply)
            raise SessionError(f"{cmd.get('cmd')}: {error}", reply)
        return reply

    @staticmethod
    def _fields(reply: dict) -> dict:
        return {k: v for k, v in reply.items() if k not in ("reply", "ok")}

    @staticmethod
    def _frame_field(frame: str | int) -> dict:
        return {"id": frame} if isinstance(frame, int) else {"frame": frame}

    @staticmethod
    def _on(cmd: dict, port: int | None) -> dict:
        """The command on one port; without one the session's only bus (or, for a wait, a
        recording and the figures, every bus)."""
        if port is not None:
            cmd["port"] = port
        return cmd

    def ping(self) -> dict:
        return self._fields(self.command({"cmd": "ping"}))

    def schedule(self, table: str | None, *, port: int | None = None) -> None:
        """Starts a schedule table, switches to another at the next slot, or stops (None)."""
        self.command(self._on({"cmd": "schedule", "table": table}, port))

    def send(self, frame: str | int, data: str | bytes | None = None, *, port: int | None = None) -> None:
        """A frame by name or identifier; with data the master sends it, without it the
        header alone goes out and a slave answers."""
        cmd = {"cmd": "send", **self._frame_field(frame)}
        if data is not None:
            cmd["data"] = data.hex(" ") if isinstance(data, (bytes, bytearray)) else data
        self.command(self._on(cmd, port))

    def wakeup(self, *, port: int | None = None) -> None:
        self.command(self._on({"cmd": "wakeup"}, port))

    def sleep(self, *, port: int | None = None) -> None:
        self.command(self._on({"cmd": "sleep"}, port))

    def set(self, signal: str, value: Any = None, *, raw: int | None = None, port: int | None = None) -> None:
        """A signal's value: a logical name, a physical number (or text with its unit), or
        raw=N; from the next frame that carries it."""
        if (value is None) == (raw is None):
            raise ValueError("set takes a value or raw=N")
        cmd = {"cmd": "set", "signal": signal, "value": {"raw": raw} if raw is not None else value}
        self.command(self._on(cmd, port))

    def simulate(self, nodes: list[str], *, port: int | None = None) -> None:
        """Answers headers as these slave nodes of the description file; [] stops."""
        self.command(self._on({"cmd": "simulate", "nodes": list(nodes)}, port))

    def fault(self, frame: str | int, kind: str, count: int = 1, *, port: int | None = None, **fields: Any) -> None:
        """A fault on the next `count` answers: no_answer, wrong_checksum, short_answer,
        wrong_parity, late_answer (ms=...)."""
        cmd = {"cmd": "fault", **self._frame_field(frame), "kind": kind, "count": count, **fields}
        self.command(self._on(cmd, port))

    def wait(
        self,
        frame: str | int | None = None,
        id: int | None = None,
        signal: str | None = None,
        equals: Any = None,
        state: str | None = None,
        timeout: float = 1.0,
        *,
        port: int | None = None,
    ) -> dict:
        """The first record that matches every field given, counted from the command before
        (so the answer to a send is never missed) or after the record the last wait returned;
        Timeout after `timeout` seconds. With port=N only that bus's records count."""
        cmd: dict = {"cmd": "wait", "timeout_ms": max(0, int(round(timeout * 1000)))}
        if isinstance(frame, int):
            id, frame = frame, None
        for key, value in (("frame", frame), ("id", id), ("signal", signal), ("equals", equals), ("state", state)):
            if value is not None:
                cmd[key] = value
        return self.command(self._on(cmd, port), timeout=timeout)["record"]

    def diag(self, nad: int, service: str, *args: Any, port: int | None = None) -> dict:
        """One diagnostic request; the answer as tarvek-cli diag prints it."""
        cmd = {"cmd": "diag", "nad": nad, "service": service, "args": list(args)}
        return self._fields(self.command(self._on(cmd, port), timeout=10))

    def record(self, path: str | os.PathLike | None, *, port: int | None = None) -> None:
        """Records into a .pcapng, .csv or .jsonl file (with port=N that bus alone); None
        stops and closes it."""
        self.command(self._on({"cmd": "record", "path": None if path is None else os.fspath(path)}, port))

    def stats(self, *, port: int | None = None) -> dict:
        """The figures of tarvek-cli stats --signals since the session began: with several
        devices and no port, {"ports": [the figures of each port, with its "port"]}."""
        return self._fields(self.command(self._on({"cmd": "stats"}, port)))

    def records(self) -> list[dict]:
        """Every record and event that arrived so far (the newest `keep` of them)."""
        with self._records_lock:
            return list(self._records)

    def close(self) -> int:
        """Ends the session (the schedule stops, recordings close complete); its exit code."""
        if self.returncode is not None:
            return self.returncode
        try:
            if self._proc.poll() is None:
                self._proc.stdin.write('{"cmd":"quit"}\n')
                self._proc.stdin.flush()
        except (BrokenPipeError, ValueError, OSError):
            pass
        try:
            self._proc.stdin.close()
        except (BrokenPipeError, OSError):
            pass
        try:
            self.returncode = self._proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._proc.kill()
            self.returncode = self._proc.wait()
        self._reader.join(timeout=5)
        self._err_reader.join(timeout=5)
        return self.returncode
