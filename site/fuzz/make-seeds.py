#!/usr/bin/env python3
"""Makes the seed corpora of the endpoint's and the translator's fuzz targets from the suite's
own traffic: the statements of the statement corpus (tests/site/corpus/statements.txt), and the
client messages of a FreeTDS dump of the endpoint's tests, taken with

    TDSDUMP=/tmp/tds.dump build/tests/tds/test_tds --gtest_filter='TdsEndpointTest.*:ProgramOverTds*'

    site/fuzz/make-seeds.py /tmp/tds.dump

Each seed is named by the SHA-1 of its content, as libFuzzer names the inputs it keeps."""
import hashlib
import pathlib
import re
import sys

here = pathlib.Path(__file__).resolve().parent
root = here.parent.parent


def write(folder, content):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(content).hexdigest()).write_bytes(content)


def statements():
    text = (root / "tests/site/corpus/statements.txt").read_text(encoding="utf-8")
    for entry in text.split("\n### ")[1:]:
        body = entry.split("\n---", 1)[0].split("\n")[1:]
        lines = [line for line in body if not re.match(r"(database|params|expected):", line)]
        for statement in "\n".join(lines).split("\nGO\n"):
            if statement.strip():
                yield statement.strip().encode("utf-8")


def client_messages(dump):
    """The messages that the client sent, whole, in the dump's order."""
    message, kind = b"", None
    lines = pathlib.Path(dump).read_text(encoding="latin-1").split("\n")
    for at, line in enumerate(lines):
        if not line.endswith("Sending packet"):
            continue
        packet = b""
        for row in lines[at + 1:]:
            match = re.match(r"^[0-9a-f]{4} ((?:[0-9a-f]{2}[ -]){1,16})", row)
            if not match:
                break
            packet += bytes.fromhex(match.group(1).replace("-", " "))
        kind = packet[0]
        message += packet[8:]
        if packet[1] & 1:
            yield kind, message
            message = b""


def main():
    for statement in statements():
        write(here / "corpus/tsql", statement)
    seen = set()
    for kind, message in client_messages(sys.argv[1]) if len(sys.argv) > 1 else []:
        # A request after the login starts with its headers; it is told apart by what follows them.
        shape = (kind, message[:22 + 40])
        if shape in seen or len(message) > 0xFFFF:
            continue
        seen.add(shape)
        before_login = kind in (0x12, 0x10)
        framed = bytes([kind]) + len(message).to_bytes(2, "little") + message
        write(here / "corpus/tds", bytes([0 if before_login else 1]) + framed)


main()
