"""Tarvek's LIN bus from Python: a client of ``tarvek-cli session``.

The schedule, the simulated nodes and their answers run inside tarvek-cli on the core's
threads; Python only sends commands and reads what the bus did.
"""

from tarvek.session import Session, SessionError, Timeout

__all__ = ["Session", "SessionError", "Timeout"]
