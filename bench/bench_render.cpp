// SPDX-License-Identifier: MIT
// The fixed cost of one render: a short template with two variables,
// rendered with a fresh context each time.
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/template.h>

#include <QtCore/qcoreapplication.h>

#include <benchmark/benchmark.h>

namespace {

void smallRender(benchmark::State &state)
{
    Torvo::Engine engine;
    engine.setPluginPaths({});
    for (const QString &name : engine.defaultLibraries())
        engine.removeDefaultLibrary(name);
    const Torvo::Template t = engine.newTemplate(
            QStringLiteral("Hello {{ name }}! You have {{ count }} new messages."),
            QStringLiteral("small"));
    const QVariantHash data{{QStringLiteral("name"), QStringLiteral("World")},
                            {QStringLiteral("count"), 42}};
    for (auto _ : state) {
        Torvo::Context c(data);
        benchmark::DoNotOptimize(t->render(&c));
    }
}
BENCHMARK(smallRender);

} // namespace

BENCHMARK_MAIN();
