#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets under fuzz/corpus/ from the
templates of the unit tests: every string literal of tests/*.cpp that holds
template syntax seeds fuzz_render (after a first byte choosing auto-escaping
and smart trim), its {{ ... }} contents seed fuzz_filterexpression, its
{% ... %} contents fuzz_smartsplit; the JSON files of the examples and the
tests seed fuzz_jsoncontext. Templates of the i18n and script libraries
(with the first byte's bit choosing the German localizer) join fuzz_render,
YAML documents seed fuzz_yamlcontext, and the fuzzers' own catalog,
compiled by lrelease plain and compressed (with a context table), seeds
fuzz_catalog. Run it again after adding tests."""

import hashlib
import pathlib
import re
import shutil
import subprocess
import tempfile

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


# fuzz_render's templates of the i18n library and the fuzzers' script
# library fuzzjs, with their first byte: 4 renders with the German localizer.
LIBRARY_TEMPLATES = [
    (5, '{% load i18n %}{% translate "Hello" %} {% translate "Open" context "menu" %}'),
    (4, '{% load i18n %}{% blocktranslate count n=items|length %}{{ n }} file(s)'
        '{% plural %}{{ n }} files{% endblocktranslate %}'),
    (5, '{% load i18n %}{% blocktranslate with a=user.name b=number context "cart" %}'
        '{{ a }} of {{ b }}{% endblocktranslate %}'),
    (4, '{% load i18n l10n %}{% language "fr" %}{{ pi }} {{ date|date:"F" }}{% endlanguage %}'
        '{% get_current_language as L %}{{ L }}{{ number|localize }}'
        '{% localize off %}{{ pi }}{% endlocalize %}'),
    (1, '{% load fuzzjs %}{{ user.name|shout:"?" }} {{ html|bold }} {{ nested|kind }} '
        '{{ user|keys|join:"," }}'),
    (3, '{% load fuzzjs %}{% greet user.name "Hi" %}{% repeat 3 %}<{{ forloop }}{{ items.0 }}>'
        '{% endrepeat %}'),
    (5, '{% load i18n fuzzjs %}{% repeat 2 %}{% translate "Hello" as h %}{{ h|shout }}'
        '{% endrepeat %}{{ _("Hello")|bold }}'),
]

YAML_DOCUMENTS = [
    "user:\n  name: Ada\n  langs: [C, Qt]\ncount: 3\n",
    "a: &a {k: v, n: 1}\nb: *a\nc: [*a, *a]\nd: {<<: *a, k: w}\n",
    "text: |\n  line one\n  line two\nfolded: >-\n  a\n  b\nq: \"esc\\t\\u00e9\"\ns: 'it''s'\n",
    "%YAML 1.2\n---\nn: ~\nb: true\ni: 0x2a\no: 0o17\nf: 1e3\ninf: -.inf\nnan: .nan\n"
    "big: 99999999999999999999\nstr: !!str 12\n...\n",
    "? complex key\n: value\nlist:\n- a\n- - nested\n  - [deep, {x: [1, 2]}]\n",
    "l0: &l0 [x, x]\nl1: &l1 [*l0, *l0]\nl2: &l2 [*l1, *l1]\n",
]


def catalogs():
    """fuzz/data/fuzz_de_DE.ts compiled plain and with -compress, and the
    same for a test catalog; none without lrelease."""
    lrelease = shutil.which("lrelease") or "/usr/lib/qt6/bin/lrelease"
    sources = [ROOT / "fuzz" / "data" / "fuzz_de_DE.ts",
               ROOT / "tests" / "translations" / "catalogs" / "de_DE" / "older.ts"]
    compiled = []
    with tempfile.TemporaryDirectory() as work:
        for index, (source, options) in enumerate(
                [(sources[0], []), (sources[0], ["-compress"]), (sources[1], ["-compress"])]):
            output = pathlib.Path(work) / f"{index}.qm"
            try:
                subprocess.run([lrelease, "-silent", *options, str(source), "-qm", str(output)],
                               check=True)
            except (OSError, subprocess.CalledProcessError):
                print("lrelease failed: fuzz_catalog keeps its seeds")
                return None
            compiled.append(output.read_bytes())
    return compiled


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
    render += [bytes([flags]) + text.encode() for flags, text in LIBRARY_TEMPLATES]
    json_files = [p.read_bytes() for p in ROOT.glob("examples/**/*.json")]
    json_files += [p.read_bytes() for p in ROOT.glob("tests/**/*.json")]
    json_files += [b'{"a": [1, 2.5, "x", null, true, {"b": {"c": []}}]}', b'{"a": 1,}', b"[1]"]
    counts = {
        "fuzz_render": write("fuzz_render", render),
        "fuzz_filterexpression": write("fuzz_filterexpression", expressions),
        "fuzz_smartsplit": write("fuzz_smartsplit", tags),
        "fuzz_jsoncontext": write("fuzz_jsoncontext", json_files),
        "fuzz_yamlcontext": write("fuzz_yamlcontext", [d.encode() for d in YAML_DOCUMENTS]),
    }
    compiled = catalogs()
    if compiled is not None:
        counts["fuzz_catalog"] = write("fuzz_catalog", compiled)
    for target, count in counts.items():
        print(f"{target}: {count} inputs")


if __name__ == "__main__":
    main()
