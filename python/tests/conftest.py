"""What the tests share: vorlane-render, run beside the module, and the
pictures and files it writes."""
import os
import struct
import subprocess

import numpy as np
import pytest

RENDER = os.environ.get("VORLANE_RENDER", "vorlane-render")


def render_cli(tmp_path, *args, name="cli.png"):
    """Runs vorlane-render with the options, -o tmp_path/name; the file's bytes."""
    out = tmp_path / name
    done = subprocess.run([RENDER, *args, "-o", str(out)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return out.read_bytes()


def cli_message(*args):
    """vorlane-render's message for the options, as it prints it, and its exit status."""
    done = subprocess.run([RENDER, *args, "-o", os.devnull + ".png"], capture_output=True, text=True)
    return done.stderr.strip(), done.returncode


def read_ppm(data):
    """A binary PPM's pixels, height x width x 3."""
    magic, width, height, maxval, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and maxval == b"255"
    return np.frombuffer(pixels, np.uint8).reshape(int(height), int(width), 3)


def read_stl(data):
    """A binary STL's triangles, M x 3 corners x 3 float32."""
    (count,) = struct.unpack_from("<I", data, 80)
    record = np.dtype([("normal", "<f4", 3), ("corners", "<f4", (3, 3)), ("attr", "<u2")])
    return np.frombuffer(data, record, count, 84)["corners"]


@pytest.fixture
def cli(tmp_path):
    return lambda *args, name="cli.png": render_cli(tmp_path, *args, name=name)
