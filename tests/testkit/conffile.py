"""The configuration file's bytes, written out by hand for the end-to-end tests."""
import os
import struct


def record(ctrl, lines, clip=False, outbound=b"", inbound=()):
    body = struct.pack("<iiI", ctrl, lines, int(clip))  # True is 1; a number is stored as it is
    body += bytes([len(outbound)]) + outbound + bytes([len(inbound)])
    for number in inbound:
        body += bytes([len(number)]) + number
    raw = 4 + len(body)
    size = (raw + 3) // 4 * 4
    return struct.pack("<I", size // 4) + body + b"\0" * (size - raw)


def file(*records):
    return struct.pack("<I", len(records)) + b"".join(records)


THREE_GROUPS = file(record(1, 1, False, b"0301234", (b"11", b"12")),
                    record(2, 4, True, b"0309999"),
                    record(3, 2, False, b"", (b"77",)))


def write_bytes(path, content, mode=0o644):
    with open(path, "wb") as f:
        f.write(content)
    os.chmod(path, mode)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()
