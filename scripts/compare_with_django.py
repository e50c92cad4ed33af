#!/usr/bin/python3
"""Compares the standard filters with Django's.

Renders the rows that tests/tst_defaultfilters writes (with the environment
variable TORVO_DJANGO_CASES set to a file name) through Django's template
engine, with auto-escaping on and off, and prints every row whose output
differs from Torvo's. Needs Debian's python3-django (Django 3.2):

    TORVO_DJANGO_CASES=/tmp/cases.jsonl build/bin/tst_defaultfilters
    /usr/bin/python3 scripts/compare_with_django.py /tmp/cases.jsonl

Rows with a "compile" outcome are only compiled, in both, and compare whether
the filter's argument is accepted (errors by their message). Rows with a
"locale" were rendered with a localizer for that locale (none when empty),
and are rendered by Django with that language active, auto-escaping on.

Torvo's escaping writes an apostrophe as &#39; where Django writes &#x27;;
Django's outputs are compared with that replaced. Booleans and None print in
Qt's forms in Torvo (true, false, nothing); --qt-forms applies that to whole
outputs of Django before comparing.
--emit prints Django's outputs as rows for the test.
"""
import datetime
import json
import re
import sys
import types

import django
from django.conf import settings

settings.configure(
    TEMPLATES=[{'BACKEND': 'django.template.backends.django.DjangoTemplates'}],
    USE_TZ=False, TIME_ZONE='UTC', USE_L10N=True, LANGUAGE_CODE='en-us')
django.setup()

from django.template import Context, Template, TemplateSyntaxError  # noqa: E402
from django.utils import translation  # noqa: E402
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
    'German names': 'the names of days and months are QLocale\'s (Django\'s catalogs differ '
    'in abbreviations)',
    'German a.m. and p.m.': 'a.m. and p.m. are QLocale\'s words',
    'German noon': 'the default time format is Django\'s English one, not the locale\'s',
    'Russian month alone and after a day': 'the names of months are QLocale\'s (Django '
    'capitalizes the standalone form)',
}
# Django's filters that take auto-escaping as a keyword argument accept a
# template argument in its place when they compile, and fail when they render.
KNOWN.update({
    '%s with argument' % name: 'an argument is refused when the template compiles (Django: '
    'TypeError when it renders)'
    for name in ('linebreaks', 'linebreaksbr', 'linenumbers', 'unordered_list', 'urlize')})


def decode(value):
    kind, v = value['t'], value.get('v')
    if kind in ('none', 'missing'):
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
        # "k" is the order the library walks the keys in (JSON sorts them).
        order = value.get('k', list(v))
        return decode_context({key: v[key] for key in order})
    if kind == 'object':
        return types.SimpleNamespace(**{key: decode(item) for key, item in v.items()})
    raise ValueError(kind)


def decode_context(values):
    """Variables from tagged values; missing ones are left out."""
    return {key: decode(item) for key, item in values.items() if item['t'] != 'missing'}


def render(expression, context, autoescape):
    text = '{{ %s }}' % expression
    if not autoescape:
        text = '{%% autoescape off %%}%s{%% endautoescape %%}' % text
    try:
        return Template(text).render(Context(context)).replace('&#x27;', '&#39;')
    except Exception as e:  # noqa: BLE001
        return '<%s: %s>' % (type(e).__name__, e)


def compile_outcome(expression):
    """Whether {{ expression }} compiles: ok, or the error's message."""
    try:
        Template('{{ %s }}' % expression)
        return 'ok'
    except TemplateSyntaxError as e:
        return 'error: %s' % e


def comparable(output):
    """An error as the message alone: without Torvo's place decoration
    (", line N, template") and without the forms that the scripts give
    errors."""
    torvo = re.match(r'(?:(?:compile|render) )?error: (.*)$', output, re.S)
    if torvo:
        return 'error: ' + re.sub(r', line \d+, \w*$', '', torvo.group(1))
    django = re.match(r'<TemplateSyntaxError: (.*)>$', output, re.S)
    if django:
        return 'error: ' + django.group(1)
    return output


def compare_compile(row):
    """A compile-only row: the number of differences it makes."""
    django = compile_outcome(row['expression'])
    if comparable(django) == comparable(row['compile']):
        return 0
    known = KNOWN.get(row['name'])
    if known:
        print('%s: known difference: %s' % (row['name'], known))
        return 0
    print('%s: {{ %s }}' % (row['name'], row['expression']))
    print('  django: %r\n  torvo : %r' % (django, row['compile']))
    return 1


def django_language(locale):
    """Django's name for a Qt locale name: de_DE is de-de."""
    return locale.replace('_', '-').lower()


def compare_localized(row, context):
    """A row rendered for a locale: the number of differences it makes."""
    language = django_language(row['locale']) or settings.LANGUAGE_CODE
    with translation.override(language):
        django = render(row['expression'], context, True)
    if django == row['output']:
        return 0
    known = KNOWN.get(row['name'])
    if known:
        print('%s: known difference: %s' % (row['name'], known))
        return 0
    print('%s (%s): {{ %s }}' % (row['name'], row['locale'], row['expression']))
    print('  django: %r\n  torvo : %r' % (django, row['output']))
    return 1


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
    context = decode_context(lines[0]['context'])
    differences = 0
    for row in lines[1:]:
        if 'compile' in row:
            if not emit:
                differences += compare_compile(row)
            continue
        if 'locale' in row:
            if not emit:
                differences += compare_localized(row, context)
            continue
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
