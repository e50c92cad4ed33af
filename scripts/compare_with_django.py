#!/usr/bin/python3
"""Compares the standard filters with Django's.

Renders the rows that tests/tst_defaultfilters writes (with the environment
variable TORVO_DJANGO_CASES set to a file name) through Django's template
engine, with auto-escaping on and off, and prints every row whose output
differs from Torvo's. Needs Debian's python3-django (Django 3.2):

    TORVO_DJANGO_CASES=/tmp/cases.jsonl build/bin/tst_defaultfilters
    /usr/bin/python3 scripts/compare_with_django.py /tmp/cases.jsonl

Torvo's escaping writes an apostrophe as &#39; where Django writes &#x27;;
Django's outputs are compared with that replaced. Booleans and None print in
Qt's forms in Torvo (true, false, nothing); --qt-forms applies that to whole
outputs of Django before comparing.
--emit prints Django's outputs as rows for the test.
"""
import datetime
import json
import sys
import types

import django
from django.conf import settings

settings.configure(
    TEMPLATES=[{'BACKEND': 'django.template.backends.django.DjangoTemplates'}],
    USE_TZ=False, TIME_ZONE='UTC', USE_L10N=True, LANGUAGE_CODE='en-us')
django.setup()

from django.template import Context, Template  # noqa: E402
from django.utils.safestring import mark_safe  # noqa: E402


# Rows where Torvo deliberately differs, with the reason.
KNOWN = {
    'center-bad-width': 'a width that is not a number leaves the input (Django raises)',
    'center-oversized': 'a width beyond what can be allocated leaves the input (Django raises)',
    'ljust-oversized': 'a width beyond what can be allocated leaves the input (Django raises)',
    'rjust-oversized': 'a width beyond what can be allocated leaves the input (Django raises)',
    'wordwrap-bad': 'a width that is not a number leaves the input (Django raises)',
    'urlizetrunc-bad': 'a limit that is not a number leaves the input (Django raises)',
    'divisibleby-zero': 'an empty string (Django raises ZeroDivisionError)',
    'divisibleby-bad': 'an empty string (Django raises ValueError)',
    'first-unsafe': 'first of a number is empty (Django raises TypeError)',
    'first-number': 'first of a number is empty (Django raises TypeError)',
    'date-time-of-date': 'time characters on a date give an empty string (Django raises)',
    'floatformat-huge-precision': 'precisions beyond 10000 digits leave the input',
    'join-non-strings': 'the list is printed in the library\'s list form',
    'date-more': '"L" prints a bool in its Qt form',
    'date-iso-string': 'ISO 8601 strings are dates (an extension)',
    'date-iso-date-string': 'ISO 8601 strings are dates (an extension)',
    'timesince-iso-string': 'ISO 8601 strings are dates (an extension)',
}


def decode(value):
    kind, v = value['t'], value.get('v')
    if kind == 'none':
        return None
    if kind == 'str':
        return v
    if kind == 'safe':
        return mark_safe(v)
    if kind == 'bool':
        return v
    if kind == 'int':
        return int(v)
    if kind == 'float':
        return float(v)
    if kind == 'date':
        return datetime.date.fromisoformat(v)
    if kind == 'time':
        return datetime.time.fromisoformat(v)
    if kind == 'datetime':
        dt = datetime.datetime.fromisoformat(v)
        if 'tz' in value:
            dt = dt.replace(tzinfo=datetime.timezone(datetime.timedelta(seconds=value['tz'])))
        return dt
    if kind == 'list':
        return [decode(item) for item in v]
    if kind == 'dict':
        return {key: decode(item) for key, item in v.items()}
    if kind == 'object':
        return types.SimpleNamespace(**{key: decode(item) for key, item in v.items()})
    raise ValueError(kind)


def render(expression, context, autoescape):
    text = '{{ %s }}' % expression
    if not autoescape:
        text = '{%% autoescape off %%}%s{%% endautoescape %%}' % text
    try:
        return Template(text).render(Context(context)).replace('&#x27;', '&#39;')
    except Exception as e:  # noqa: BLE001
        return '<%s: %s>' % (type(e).__name__, e)


def qt_form(text):
    return {'True': 'true', 'False': 'false', 'None': ''}.get(text, text)


def cxx(text):
    return json.dumps(text, ensure_ascii=False)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    qt_forms = '--qt-forms' in sys.argv
    emit = '--emit' in sys.argv
    with open(args[0], encoding='utf-8') as f:
        lines = [json.loads(line) for line in f]
    context = {key: decode(value) for key, value in lines[0]['context'].items()}
    differences = 0
    for row in lines[1:]:
        on = render(row['expression'], context, True)
        off = render(row['expression'], context, False)
        if qt_forms:
            on, off = qt_form(on), qt_form(off)
        known = KNOWN.get(row['name'])
        if emit:
            if known:
                print('    // %s' % known)
                on, off = row['on'], row['off']
            print('    ROW(%s, %s, %s, %s);' % (cxx(row['name']), cxx(row['expression']), cxx(on), cxx(off)))
            continue
        if (on, off) != (row['on'], row['off']):
            if known:
                print('%s: known difference: %s' % (row['name'], known))
                continue
            differences += 1
            print('%s: {{ %s }}' % (row['name'], row['expression']))
            print('  django on : %r\n  torvo  on : %r' % (on, row['on']))
            print('  django off: %r\n  torvo  off: %r' % (off, row['off']))
    if not emit:
        print('%d rows, %d differ unexpectedly' % (len(lines) - 1, differences))


if __name__ == '__main__':
    main()
