#!/usr/bin/env python3
"""Checks a file of lcrdesk-log's JSON lines with Python's own JSON parser:
strict UTF-8, one object a line with the ten fields in order and their types.
Prints the objects as one ASCII-only JSON array for the calling test."""
import json
import re
import sys

FIELDS = ["time", "model", "serial", "primary", "value", "unit",
          "secondary", "secondary_value", "secondary_unit", "status"]
TIME = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d\Z")
NUMBERS = ("value", "secondary_value")
TEXTS = ("model", "serial", "primary", "unit", "secondary", "secondary_unit")
STATUSES = ("ok", "OL", "error", "lost")


def refuse_constant(name):
    raise ValueError(f"{name} is no JSON number")


def check(obj):
    if not isinstance(obj, dict) or list(obj) != FIELDS:
        raise ValueError(f"not the ten fields in order: {obj!r}")
    if not isinstance(obj["time"], str) or not TIME.match(obj["time"]):
        raise ValueError(f"time {obj['time']!r}")
    for key in NUMBERS:
        value = obj[key]
        if value is not None and (isinstance(value, bool) or not isinstance(value, (int, float))):
            raise ValueError(f"{key} {value!r}")
    for key in TEXTS:
        if obj[key] is not None and not isinstance(obj[key], str):
            raise ValueError(f"{key} {obj[key]!r}")
    if obj["status"] not in STATUSES:
        raise ValueError(f"status {obj['status']!r}")


def main():
    text = open(sys.argv[1], "rb").read().decode("utf-8")
    if not text.endswith("\n"):
        raise ValueError("the last line is not complete")
    objects = []
    for number, line in enumerate(text.split("\n")[:-1], 1):
        try:
            obj = json.loads(line, parse_constant=refuse_constant)
            check(obj)
        except ValueError as error:
            raise ValueError(f"line {number}: {error}") from None
        objects.append(obj)
    print(json.dumps(objects, ensure_ascii=True))


if __name__ == "__main__":
    try:
        main()
    except (ValueError, OSError) as error:
        print(error, file=sys.stderr)
        sys.exit(1)
