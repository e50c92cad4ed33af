// SPDX-License-Identifier: MIT
// Lexing throughput in UTF-16 units (and bytes) per second: a realistic template
// of about a million characters in each trim mode, and as a bound the same
// amount of prose without a single construct.
#include "pipeline/lexer_p.h"

#include <benchmark/benchmark.h>

using Torvo::Lexer;

namespace {

// An HTML page of repeated sections: markup and prose, indented tags alone on
// their lines, variables with filters inside text, and comments.
QString realisticTemplate(qsizetype minimumLength)
{
    QString text = QStringLiteral(
            "<!DOCTYPE html>\n"
            "<html lang=\"{{ page.language|default:\"en\" }}\">\n"
            "<head>\n"
            "  <meta charset=\"utf-8\">\n"
            "  <title>{{ page.title|striptags }} – {{ site.name }}</title>\n"
            "</head>\n"
            "<body>\n");
    for (int section = 0; text.size() < minimumLength; ++section) {
        text += QStringLiteral(
                "  {# Section %1: generated from the catalogue #}\n"
                "  <section id=\"section-%1\" class=\"{% cycle 'odd' 'even' %}\">\n"
                "    <h2>{{ sections.%1.title|title }}</h2>\n"
                "    <p>Updated {{ sections.%1.updated|date:\"D d M Y\" }} by "
                "{{ sections.%1.author.name|default:\"the editors\" }}.</p>\n"
                "    {% if sections.%1.items %}\n"
                "    <ul class=\"items\">\n"
                "      {% for item in sections.%1.items %}\n"
                "      <li><a href=\"{{ item.url }}\">{{ item.name|truncatewords:8 }}</a>"
                " – {{ item.price|floatformat:2 }} €{% if item.new %} <em>new</em>{% endif %}</li>\n"
                "      {% empty %}\n"
                "      <li>Nothing here yet.</li>\n"
                "      {% endfor %}\n"
                "    </ul>\n"
                "    {% else %}\n"
                "    <p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod\n"
                "    tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam,\n"
                "    quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo.</p>\n"
                "    {% endif %}\n"
                "  </section>\n")
                        .arg(section);
    }
    text += QStringLiteral("</body>\n</html>\n");
    return text;
}

// Prose without constructs or line breaks: the cost of the units alone.
QString prose(qsizetype minimumLength)
{
    QString text;
    while (text.size() < minimumLength)
        text += QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
    return text;
}

constexpr qsizetype TemplateLength = 1 << 20;

void BM_tokenize(benchmark::State &state, const QString &text, Lexer::TrimMode mode)
{
    qsizetype tokenCount = 0;
    for (auto _ : state) {
        const QList<Torvo::Token> tokens = Lexer(text).tokenize(mode);
        tokenCount = tokens.size();
        benchmark::DoNotOptimize(tokens.constData());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
    state.counters["units"] = benchmark::Counter(double(state.iterations()) * double(text.size()),
                                                 benchmark::Counter::kIsRate);
    state.counters["chars"] = double(text.size());
    state.counters["tokens"] = double(tokenCount);
}

} // namespace

BENCHMARK_CAPTURE(BM_tokenize, template_plain, realisticTemplate(TemplateLength), Lexer::NoSmartTrim)
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_tokenize, template_smart_trim, realisticTemplate(TemplateLength),
                  Lexer::SmartTrim)
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_tokenize, template_trim_blocks, realisticTemplate(TemplateLength),
                  Lexer::TrimBlocks)
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_tokenize, prose_plain, prose(TemplateLength), Lexer::NoSmartTrim)
        ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
