#!/usr/bin/python3
"""Compares the standard tags with Django's.

Renders the rows that tests/tst_defaulttags and tests/tst_i18ntags write
(with the environment variable TORVO_DJANGO_CASES set to a file name)
through Django's template engine and prints every row whose output differs
from Torvo's. Needs Debian's python3-django (Django 3.2):

    TORVO_DJANGO_CASES=/tmp/tags.jsonl build/bin/tst_defaulttags
    /usr/bin/python3 scripts/compare_tags_with_django.py /tmp/tags.jsonl
    TORVO_DJANGO_CASES=/tmp/i18n.jsonl build/bin/tst_i18ntags blockTranslate
    /usr/bin/python3 scripts/compare_tags_with_django.py /tmp/i18n.jsonl

Values are decoded as for the filter comparison (compare_with_django.py),
which also sets Django up. A row may bring the templates that its template
includes. Errors compare by their messages.
"""
import json
import sys

from compare_with_django import comparable, decode_context
from django.template import Context, Engine, Template

# Rows where Torvo deliberately differs, with the reason.
KNOWN = {
    'widthratio-beyond-integers': 'a ratio beyond the 64-bit integers gives nothing '
    '(Django prints the whole Python integer)',
    'count of a double': 'a double that is a whole number prints without ".0", as every '
    'double does',
    'asvar': 'asvar stores the text escaped once (Django 3.2 escapes the values again when '
    'the variable is written)',
}


def template(row):
    """The row's template, with the libraries it names loaded; one that
    includes others finds them in memory."""
    text = ''.join('{%% load %s %%}' % name for name in row.get('libraries', [])) + row['template']
    if 'templates' not in row:
        return Template(text)
    engine = Engine(loaders=[('django.template.loaders.locmem.Loader', row['templates'])])
    return engine.from_string(text)


def render(row):
    context = decode_context(row['context'])
    try:
        output = template(row).render(Context(context, autoescape=row['autoescape']))
        return output.replace('&#x27;', '&#39;')
    except Exception as e:  # noqa: BLE001
        return '<%s: %s>' % (type(e).__name__, e)


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        rows = [json.loads(line) for line in f]
    differences = 0
    for row in rows:
        django = render(row)
        if comparable(django) != comparable(row['output']):
            known = KNOWN.get(row['name'])
            if known:
                print('%s: known difference: %s' % (row['name'], known))
                continue
            differences += 1
            print('%s: %s' % (row['name'], row['template']))
            print('  django: %r\n  torvo : %r' % (django, row['output']))
    print('%d rows, %d differ unexpectedly' % (len(rows), differences))


if __name__ == '__main__':
    main()
