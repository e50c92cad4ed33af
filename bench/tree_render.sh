#!/usr/bin/env bash
# Times `torvo render --tree` over a generated site of PAGES pages (default
# 10000: a base template, a navigation include and a loop in each page),
# once with -j 1 and once with -j 8, and prints the wall-clock time of each
# with the machine's load average beforehand. Usage:
#   bench/tree_render.sh [TORVO_BINARY]      (default build-bench/bin/torvo)
set -euo pipefail

torvo=${1:-build-bench/bin/torvo}
pages=${PAGES:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/site/_layout"
cat >"$work/site/_layout/base.html" <<'HTML'
<!DOCTYPE html>
<html><head><title>{% block title %}{{ site.name }}{% endblock %}</title></head>
<body>{% include "_layout/nav.html" %}
<main>{% block body %}{% endblock %}</main>
<footer>{{ site.name|upper }} &middot; {{ site.year }}</footer></body></html>
HTML
cat >"$work/site/_layout/nav.html" <<'HTML'
<nav>{% for link in site.links %}<a href="{{ link.url }}">{{ link.title|title }}</a>{% endfor %}</nav>
HTML
cat >"$work/context.json" <<'JSON'
{"site": {"name": "Bench & Co", "year": 2026,
          "links": [{"url": "/", "title": "home"}, {"url": "/blog/", "title": "blog"},
                    {"url": "/about/", "title": "about us"}]},
 "items": ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"]}
JSON
# printf is a shell builtin: no process per page.
page='{%% extends "_layout/base.html" %%}
{%% block title %%}Page %d · {{ block.super }}{%% endblock %%}
{%% block body %%}<h1>Page %d</h1>
<ul>{%% for item in items %%}<li class="{%% cycle "odd" "even" %%}">{{ forloop.counter }}. {{ item|capfirst }} of page %d</li>{%% endfor %%}</ul>
{%% if items|length > 5 %%}<p>{{ items|join:", "|truncatewords:4 }}</p>{%% endif %%}{%% endblock %%}
'
for ((i = 0; i < pages; i++)); do
    dir="$work/site/section$((i % 100))"
    [ -d "$dir" ] || mkdir -p "$dir"
    # shellcheck disable=SC2059 # the page is the format
    printf "$page" "$i" "$i" "$i" >"$dir/page$i.html"
done

echo "torvo --tree, $pages pages; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for jobs in 1 8; do
    rm -rf "$work/out"
    start=$(date +%s%N)
    "$torvo" render -c "$work/context.json" --tree "$work/site" --out "$work/out" -j "$jobs"
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    printf -- '-j %s: %d.%03d s\n' "$jobs" $((ms / 1000)) $((ms % 1000))
done
echo "load average afterwards: $(cut -d' ' -f1-3 /proc/loadavg)"
