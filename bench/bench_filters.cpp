// SPDX-License-Identifier: MIT
// Filter expressions resolved in a context: a name alone, and the same name
// through a chain of four filters from torvo_defaultfilters.
#include "workloads.h"

#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/filterexpression.h>
#include <torvo/parser.h>

#include <QtCore/qcoreapplication.h>

#include <benchmark/benchmark.h>

namespace {

const Torvo::Engine *filterEngine = nullptr;

void resolve(benchmark::State &state, const QString &expression)
{
    Torvo::TemplateImpl t(filterEngine);
    try {
        Torvo::Parser parser({}, &t);
        const Torvo::FilterExpression fe(expression, &parser);
        Torvo::Context c({{QStringLiteral("user"),
                           QVariantHash{{QStringLiteral("name"),
                                         QStringLiteral("Ada Lovelace & <Co>")}}}});
        for (auto _ : state)
            benchmark::DoNotOptimize(fe.resolve(&c));
    } catch (const Torvo::Exception &e) {
        state.SkipWithError(e.message().toUtf8().constData());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Plugins become children of the application object.
    QCoreApplication app(argc, argv);
    const auto engine = TorvoBench::makeEngine(QStringLiteral(TORVO_BENCH_PLUGIN_PATH), nullptr);
    filterEngine = engine.get();
    benchmark::RegisterBenchmark("resolve/no_filter", resolve, QStringLiteral("user.name"));
    benchmark::RegisterBenchmark("resolve/filter_chain", resolve,
                                 QStringLiteral("user.name|lower|cut:\" \"|truncatechars:12|upper"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
