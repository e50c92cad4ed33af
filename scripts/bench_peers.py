#!/usr/bin/python3
"""Times the comparison workloads in Jinja2 and Django.

The Python half of `make bench-compare`: the same workloads as
bench/workloads.cpp (all but the C++ loop "handwritten"), with the same
template texts and data (bench/workload_data.cpp), timed by the same method
as bench/compare_runner.h, printed as rows of the same format:

    | engine | workload | median ms | min ms | max ms | n x reps | out len | fnv1a32 |

Method: compile once outside the timed loop; one warm-up render; calibrate n
so that one repetition takes at least 0.2 s (small-render: n = 100000 fixed);
7 repetitions (compile and small-render: 5); the median time per step.
The output of "compile" is the compiled template rendered once with the
check data, so that the outputs show that every engine compiled the same
template.

Run it with Debian's Python (/usr/bin/python3) and its python3-jinja2 and
python3-django packages.

    bench_peers.py [--header] [--out-dir DIR] [jinja2|django]... [workload]...
"""
import argparse
import datetime
import os
import statistics
import sys
import time

import django
from django.conf import settings

# A plain project's settings: the Django template backend, auto-escaping on.
settings.configure(TEMPLATES=[{"BACKEND": "django.template.backends.django.DjangoTemplates"}])
django.setup()

import django.template  # noqa: E402
import jinja2  # noqa: E402

MIN_REPETITION_SECONDS = 0.2


# ------------------------------------------------------------------ workloads

def bigtable_source():
    return ("<table>\n{% for row in table %}<tr>{% for c in row %}<td>{{ c }}</td>{% endfor %}</tr>\n"
            "{% endfor %}</table>\n")


def bigtable_forloop_source(engine):
    """Bigtable with the row's number and an odd/even class from the loop."""
    if engine == "jinja2":
        row = "<tr class=\"{{ loop.cycle('odd', 'even') }}\"><td>{{ loop.index }}</td>"
    else:
        row = "<tr class=\"{% cycle 'odd' 'even' %}\"><td>{{ forloop.counter }}</td>"
    return ("<table>\n{% for row in table %}" + row
            + "{% for c in row %}<td>{{ c }}</td>{% endfor %}</tr>\n{% endfor %}</table>\n")


def bigtable_cells_source(engine):
    """Bigtable whose cells mark the first and last of the row and read the
    loop's counter and a cycle, in the inner loop."""
    if engine == "jinja2":
        cell = ('<td{% if loop.first %} id="first"{% endif %}{% if loop.last %} id="end"{% endif %}'
                ' title="{{ loop.index }}" class="{{ loop.cycle(\'a\', \'b\') }}">')
    else:
        cell = ('<td{% if forloop.first %} id="first"{% endif %}'
                '{% if forloop.last %} id="end"{% endif %}'
                ' title="{{ forloop.counter }}" class="{% cycle \'a\' \'b\' %}">')
    return ("<table>\n{% for row in table %}<tr>{% for c in row %}" + cell
            + "{{ c }}</td>{% endfor %}</tr>\n{% endfor %}</table>\n")


def escape_heavy_source():
    return ('<ul>\n{% for user in users %}<li class="user">{{ user.name }} - '
            '{{ user.email|lower }} ({{ user.score }})</li>\n{% endfor %}</ul>\n')


def small_render_source():
    return "Hello {{ name }}! You have {{ count }} new messages."


def compile_source():
    """700 blocks of text, filtered variables, an if/else and a for loop."""
    parts = []
    for i in range(700):
        parts.append(
            '<div class="item" id="item-%d">\n' % i
            + "<h2>{{ title_%d|upper }}</h2>\n" % i
            + '{%% if flag_%d %%}<p class="on">Item %d is on: {{ value_%d|lower }}</p>' % (i, i, i)
            + '{%% else %%}<p class="off">Item %d is off</p>{%% endif %%}\n' % i
            + "<ul>\n"
            + "{%% for x in list_%d %%}<li>{{ x.name|lower }} scored {{ x.score }} points</li>\n" % i
            + "{% endfor %}</ul>\n"
            + "</div>\n")
    return "".join(parts)


TABLE = [list(range(1, 11)) for _ in range(1000)]
USERS = [{"name": 'Tom & <Jerry> "#%d"' % i, "email": "user %d@example.com" % i, "score": i}
         for i in range(1000)]


def compile_check_data():
    """The variables the compile workload is rendered with once, for the output check."""
    variables = {}
    for i in range(700):
        items = []
        if i % 3 >= 1:
            items.append({"name": "Ann <%d>" % i, "score": i * 10})
        if i % 3 == 2:
            items.append({"name": "BOB & Eve", "score": i * 10 + 1})
        variables["title_%d" % i] = "Title <%d> & Co" % i
        variables["flag_%d" % i] = i % 3 != 0
        variables["value_%d" % i] = 'Value "%d" ON' % i
        variables["list_%d" % i] = items
    return variables


# -------------------------------------------------------------- page workload
# A realistic page: a child of a base with five blocks and block.super, an
# include per row of 50 orders, cycle, ifchanged, with, and the filters date,
# floatformat, truncatewords, default, length and urlize, its templates read
# through each engine's caching loader. Jinja2 has no date, floatformat,
# truncatewords or ifchanged: it gets Python filters that give Django's output
# for this page's formats and data, and loop.changed().

PAGE_BASE = (
    '<!DOCTYPE html>\n<html>\n<head>\n<title>{% block title %}Shop{% endblock %}</title>\n'
    '{% block head %}<link rel="stylesheet" href="/static/site.css">{% endblock %}\n</head>\n'
    '<body>\n<header><h1>{{ site.name }}</h1></header>\n'
    '<main>\n{% block content %}{% endblock %}\n</main>\n'
    '<aside>\n{% block sidebar %}<p>Updated {{ updated|date:"j F Y, H:i" }}</p>{% endblock %}\n'
    '</aside>\n<footer>{% block footer %}&copy; {{ site.name }}{% endblock %}</footer>\n'
    '</body>\n</html>\n')
PAGE_CHILD = (
    '{% extends "base.html" %}\n'
    '{% block title %}{{ title }} - {{ block.super }}{% endblock %}\n'
    '{% block head %}{{ block.super }}\n'
    '<meta name="description" content="{{ description|truncatewords:8 }}">{% endblock %}\n'
    '{% block content %}{% with count=orders|length %}<h2>{{ title }}: {{ count }}</h2>'
    '{% endwith %}\n<table>\n{% for order in orders %}'
    '{% ifchanged %}<tr class="month"><th colspan="6">{{ order.date|date:"F Y" }}</th></tr>\n'
    '{% endifchanged %}{% cycle \'odd\' \'even\' as rowclass silent %}'
    '{% include "row.html" %}{% endfor %}</table>{% endblock %}\n'
    '{% block sidebar %}{{ block.super }}\n<p>{{ notes|urlize }}</p>{% endblock %}\n'
    '{% block footer %}{{ block.super }} {{ updated|date:"Y" }}{% endblock %}\n')
PAGE_ROW = (
    '<tr class="{{ rowclass }}"><td>{{ order.id }}</td>'
    '<td>{{ order.date|date:"D d M Y H:i" }}</td>'
    '<td>{{ order.customer|default:"(guest)" }}</td>'
    '{% with total=order.total %}<td>{{ total|floatformat:2 }}</td>{% endwith %}'
    '<td>{{ order.note|truncatewords:6|urlize }}</td><td>{{ order.lines|length }}</td></tr>\n')


def page_templates(engine):
    """The page's templates by name, in the engine's syntax."""
    templates = {"base.html": PAGE_BASE, "page.html": PAGE_CHILD, "row.html": PAGE_ROW}
    if engine != "jinja2":
        return templates
    swaps = [("block.super", "super()"), ('|date:"', '|date("'), ('H:i" }}', 'H:i") }}'),
             ('"F Y" }}', '"F Y") }}'), ('"Y" }}', '"Y") }}'),
             ('|truncatewords:8', '|truncatewords(8)'),
             ('|truncatewords:6', '|truncatewords(6)'), ('|floatformat:2', '|floatformat(2)'),
             ('|default:"(guest)"', '|default("(guest)", true)'),
             ('{% ifchanged %}', '{% if loop.changed(order.date.year, order.date.month) %}'),
             ('{% endifchanged %}', '{% endif %}'),
             ("{% cycle 'odd' 'even' as rowclass silent %}",
              "{% set rowclass = loop.cycle('odd', 'even') %}")]
    result = {}
    for name, text in templates.items():
        for old, new in swaps:
            text = text.replace(old, new)
        result[name] = text
    return result


MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]


def jinja2_date(value, format_string):
    """Django's date filter for the format characters this page uses."""
    codes = {"D": lambda d: DAYS[d.weekday()], "d": lambda d: "%02d" % d.day,
             "j": lambda d: str(d.day), "M": lambda d: MONTHS[d.month - 1][:3],
             "F": lambda d: MONTHS[d.month - 1], "Y": lambda d: str(d.year),
             "H": lambda d: "%02d" % d.hour, "i": lambda d: "%02d" % d.minute}
    return "".join(codes[c](value) if c in codes else c for c in format_string)


def jinja2_floatformat(value, places):
    """Django's floatformat with a positive argument, for floats that round exactly."""
    return "%.*f" % (places, value)


def jinja2_truncatewords(value, count):
    """Django's truncatewords: the first count words joined by spaces, then " …"."""
    words = str(value).split()
    if len(words) <= count:
        return " ".join(words)
    return " ".join(words[:count]) + " \u2026"


PAGE_ORDERS = [{
    "id": 1000 + i,
    "date": datetime.datetime.combine(datetime.date(2024, 1, 1) + datetime.timedelta(days=2 * i),
                                      datetime.time(9 + i % 9, i * 13 % 60)),
    "customer": "" if i % 7 == 0 else "Customer <%d> & Sons" % i,
    "total": i * 37.25 + 0.5,
    "note": ["Call about https://example.com/orders/%d or write to help@example.com today" % i,
             "Leave at the door & ring twice", ""][i % 3],
    "lines": ["item"] * (i % 4 + 1),
} for i in range(50)]


def page_data():
    return {"site": {"name": "Shop & Co"}, "title": "Orders",
            "description": "All the orders of the last four months with their totals, notes "
                           "and items",
            "notes": "Questions? See https://example.com/help, or mail help@example.com.",
            "updated": datetime.datetime(2024, 5, 2, 14, 30), "orders": PAGE_ORDERS}


class Workload:
    def __init__(self, name, source, data=None, repetitions=7, fixed_steps=0, check_data=None,
                 templates=None):
        self.name = name
        self.source = source  # the text, or a function of the engine's name giving it
        # for a page of several templates: a function of the engine's name giving them by name,
        # and source the name of the one rendered
        self.templates = templates
        self.data = data  # a function making the variables of one render
        self.repetitions = repetitions
        self.fixed_steps = fixed_steps
        self.check_data = check_data  # for a compile: the variables of the output check

    def source_for(self, engine):
        return self.source(engine) if callable(self.source) else self.source


WORKLOADS = [
    Workload("bigtable", bigtable_source(), lambda: {"table": TABLE}),
    Workload("bigtable-forloop", bigtable_forloop_source, lambda: {"table": TABLE}),
    Workload("bigtable-cells", bigtable_cells_source, lambda: {"table": TABLE}),
    Workload("escape-heavy", escape_heavy_source(), lambda: {"users": USERS}),
    Workload("compile", compile_source(), repetitions=5, check_data=compile_check_data),
    Workload("small-render", small_render_source(), lambda: {"name": "World", "count": 42},
             repetitions=5, fixed_steps=100000),
    Workload("page", "page.html", page_data, templates=page_templates),
]


# ------------------------------------------------------------------ engines

class DjangoEngine:
    name = "django"

    def __init__(self):
        self.engine = django.template.Engine(autoescape=True)

    def compile(self, source):
        return self.engine.from_string(source)

    def load(self, templates, name):
        """The template of that name from templates, through the cached loader."""
        engine = django.template.Engine(autoescape=True, loaders=[
            ("django.template.loaders.cached.Loader",
             [("django.template.loaders.locmem.Loader", templates)])])
        return engine.get_template(name)

    def render(self, template, variables):
        return template.render(django.template.Context(variables))


class Jinja2Engine:
    name = "jinja2"

    def __init__(self):
        # Jinja2 drops one trailing newline unless told to keep it; Django
        # and Torvo keep it.
        self.env = jinja2.Environment(autoescape=True, keep_trailing_newline=True)

    def compile(self, source):
        # from_string has no cache: every call lexes, parses, generates
        # Python code and byte-compiles it.
        return self.env.from_string(source)

    def load(self, templates, name):
        """The template of that name from templates; the environment caches what it loads."""
        env = jinja2.Environment(autoescape=True, keep_trailing_newline=True,
                                 loader=jinja2.DictLoader(templates))
        env.filters.update(date=jinja2_date, floatformat=jinja2_floatformat,
                           truncatewords=jinja2_truncatewords)
        # Django's urlize marks links rel="nofollow"; Jinja2's urlize is otherwise alike.
        env.policies["urlize.rel"] = "nofollow"
        return env.get_template(name)

    def render(self, template, variables):
        return template.render(variables)


ENGINES = {"jinja2": Jinja2Engine, "django": DjangoEngine}
VERSIONS = {"jinja2": jinja2.__version__, "django": django.get_version()}


# ------------------------------------------------------------------ timing

def fnv1a32(text):
    h = 0x811C9DC5
    for byte in text.encode("utf-8"):
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def seconds_for(step, n):
    start = time.perf_counter()
    for _ in range(n):
        step()
    return time.perf_counter() - start


def measure(step, repetitions, fixed_steps):
    """(median, min, max) ms per step, the steps of one repetition, repetitions."""
    n = fixed_steps
    if n <= 0:
        n = 1
        while True:
            dt = seconds_for(step, n)
            if dt >= MIN_REPETITION_SECONDS:
                break
            want = int(n * MIN_REPETITION_SECONDS * 1.2 / dt) + 1 if dt > 0 else n * 10
            n = max(n * 2, min(want, n * 100))
    per_step = [seconds_for(step, n) / n * 1e3 for _ in range(repetitions)]
    return statistics.median(per_step), min(per_step), max(per_step), n, repetitions


def run(engine, workload, out_dir):
    source = workload.source_for(engine.name)
    if workload.data is None:
        output = engine.render(engine.compile(source), workload.check_data())

        def step():
            engine.compile(source)
    else:
        if workload.templates:
            template = engine.load(workload.templates(engine.name), source)
        else:
            template = engine.compile(source)
        make_data = workload.data

        def step():
            return engine.render(template, make_data())

        output = step()  # the warm-up render

    median, low, high, n, reps = measure(step, workload.repetitions, workload.fixed_steps)
    if out_dir:
        path = os.path.join(out_dir, "%s.%s.txt" % (engine.name, workload.name))
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(output)
    print("| %s | %s | %.4g | %.4g | %.4g | %d x %d | %d | %08x |"
          % (engine.name, workload.name, median, low, high, n, reps,
             len(output.encode("utf-8")), fnv1a32(output)), flush=True)


def main():
    names = [w.name for w in WORKLOADS]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--header", action="store_true", help="print the table's header first")
    parser.add_argument("--out-dir", help="write each output to <engine>.<workload>.txt here")
    parser.add_argument("names", nargs="*", metavar="engine|workload",
                        help="engines (%s) and workloads (%s); all when none is named"
                        % (", ".join(ENGINES), ", ".join(names)))
    args = parser.parse_args()
    unknown = [n for n in args.names if n not in ENGINES and n not in names]
    if unknown:
        parser.error("unknown engine or workload: %s" % ", ".join(unknown))
    engines = [e for e in args.names if e in ENGINES] or list(ENGINES)
    workloads = [w for w in WORKLOADS if w.name in args.names] or WORKLOADS

    print("# versions: Python %s, %s" % (sys.version.split()[0], ", ".join(
        "%s %s" % (e, VERSIONS[e]) for e in engines)), flush=True)
    if args.header:
        print("| engine | workload | median ms | min ms | max ms | n x reps | out len | fnv1a32 |")
        print("|---|---|---:|---:|---:|---:|---:|---|")
    for engine_name in engines:
        engine = ENGINES[engine_name]()
        for workload in workloads:
            run(engine, workload, args.out_dir)


if __name__ == "__main__":
    main()
