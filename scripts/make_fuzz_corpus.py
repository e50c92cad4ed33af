#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets under fuzz/corpus/ from the
templates of the unit tests: every string literal of tests/*.cpp that holds
template syntax seeds fuzz_render (after a first byte choosing auto-escaping
and smart trim), its {{ ... }} contents seed fuzz_filterexpression, its
{% ... %} contents fuzz_smartsplit; the JSON files of the examples and the
tests seed fuzz_jsoncontext. Run it again after adding tests."""

import hashlib
import pathlib
import re
import shutil

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "'": "'", "\\": "\\", "0": "\0"}


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            if nxt == "u" and i + 5 < len(text):
                try:
                    out.append(chr(int(text[i + 2:i + 6], 16)))
                    i += 6
                    continue
                except ValueError:
                    pass
            out.append(ESCAPES.get(nxt, nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def templates():
    found = set()
    for source in sorted((ROOT / "tests").glob("*.cpp")) + sorted((ROOT / "tests").glob("*.h")):
        for match in LITERAL.finditer(source.read_text(encoding="utf-8")):
            text = unescape(match.group(1))
            if "{{" in text or "{%" in text:
                found.add(text)
    for path in (ROOT / "examples").rglob("*"):
        if path.suffix in (".html", ".txt") and path.is_file():
            found.add(path.read_text(encoding="utf-8"))
    return sorted(found)


def write(target, items):
    directory = CORPUS / target
    if directory.exists():
        shutil.rmtree(directory)
    directory.mkdir(parents=True)
    for data in sorted(set(items)):
        (directory / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)
    return len(set(items))


def main():
    texts = templates()
    render, expressions, tags = [], [], []
    for index, text in enumerate(texts):
        flags = bytes([index % 4])  # auto-escaping, smart trim
        render.append(flags + text.encode())
        expressions += [b"\x01" + m.strip().encode() for m in re.findall(r"\{\{(.*?)\}\}", text, re.S)]
        tags += [m.strip().encode() for m in re.findall(r"\{%(.*?)%\}", text, re.S)]
    json_files = [p.read_bytes() for p in ROOT.glob("examples/**/*.json")]
    json_files += [p.read_bytes() for p in ROOT.glob("tests/**/*.json")]
    json_files += [b'{"a": [1, 2.5, "x", null, true, {"b": {"c": []}}]}', b'{"a": 1,}', b"[1]"]
    counts = {
        "fuzz_render": write("fuzz_render", render),
        "fuzz_filterexpression": write("fuzz_filterexpression", expressions),
        "fuzz_smartsplit": write("fuzz_smartsplit", tags),
        "fuzz_jsoncontext": write("fuzz_jsoncontext", json_files),
    }
    for target, count in counts.items():
        print(f"{target}: {count} inputs")


if __name__ == "__main__":
    main()
