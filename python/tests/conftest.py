import os
import pathlib

import pytest

pytest_plugins = ["pytester"]

ROOT = pathlib.Path(__file__).resolve().parents[2]
DEMO_LDF = str(ROOT / "examples" / "demo.ldf")


@pytest.fixture
def demo_ldf() -> str:
    return DEMO_LDF


@pytest.fixture
def cli() -> str:
    path = os.environ.get("TARVEK_CLI")
    if not path:
        pytest.fail("TARVEK_CLI must name the tarvek-cli to test (scripts/test sets it)")
    return path
