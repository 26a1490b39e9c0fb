"""The code oracle the Python tests share: oathtool, which no one here wrote."""

import subprocess

PERIOD = 30

_codes = {}


def oath_code(secret, instant):
    """oathtool's code at a whole second; the secret goes on stdin, off the process list."""
    key = (secret, instant // PERIOD)
    if key not in _codes:
        _codes[key] = subprocess.run(
            ["oathtool", "--totp", "-b", f"--now=@{instant}", "-"], input=secret, text=True,
            capture_output=True, check=True, timeout=10).stdout.strip()
    return _codes[key]
