// SPDX-License-Identifier: MIT
// Parsing alone: tokens, lexed once, turned into the node tree of a
// template. The compile workload's template (text, filtered variables,
// if/else and for) and a template of text and variables only.
#include "pipeline/lexer_p.h"
#include "workloads.h"

#include <torvo/exception.h>
#include <torvo/parser.h>

#include <QtCore/qcoreapplication.h>

#include <benchmark/benchmark.h>

namespace {

const Torvo::Engine *parserEngine = nullptr;

QString variablesSource()
{
    QString text;
    for (int i = 0; i < 700; ++i) {
        const QString n = QString::number(i);
        text += QLatin1String("<div class=\"item\" id=\"item-") + n
                + QLatin1String("\">\n<h2>{{ title_") + n + QLatin1String("|upper }}</h2>\n<p>{{ value_")
                + n + QLatin1String("|lower }} and {{ x.name }} scored {{ x.score }}</p>\n</div>\n");
    }
    return text;
}

void parse(benchmark::State &state, const QString &source)
{
    const QList<Torvo::Token> tokens = Torvo::Lexer(source).tokenize(Torvo::Lexer::NoSmartTrim);
    qsizetype nodes = 0;
    try {
        for (auto _ : state) {
            Torvo::TemplateImpl t(parserEngine);
            Torvo::Parser parser(tokens, &t);
            nodes = parser.parse(&t).size();
        }
    } catch (const Torvo::Exception &e) {
        state.SkipWithError(e.message().toUtf8().constData());
        return;
    }
    state.SetItemsProcessed(state.iterations() * tokens.size());
    state.counters["tokens"] = double(tokens.size());
    state.counters["top_nodes"] = double(nodes);
}

} // namespace

int main(int argc, char *argv[])
{
    // Plugins become children of the application object.
    QCoreApplication app(argc, argv);
    const auto engine = TorvoBench::makeEngine(QStringLiteral(TORVO_BENCH_PLUGIN_PATH), nullptr);
    parserEngine = engine.get();
    benchmark::RegisterBenchmark("parse/compile_workload", parse, TorvoBench::compileSource())
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("parse/variables_only", parse, variablesSource())
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
