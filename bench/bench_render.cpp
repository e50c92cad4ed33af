// SPDX-License-Identifier: MIT
// The fixed cost of one render: a short template with two variables,
// rendered with a fresh context each time.
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/template.h>

#include <QtCore/qcoreapplication.h>

#include <benchmark/benchmark.h>

namespace {

// No plugin paths and no default libraries, so the template holds only text and variables, and the
// time is a render's fixed cost.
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
        // A new Context in every iteration puts building it into each measured render.
        Torvo::Context c(data);
        benchmark::DoNotOptimize(t->render(&c));
    }
}
BENCHMARK(smallRender);

// Compiling text and variables only: lexing and expression parsing.
void compileVariables(benchmark::State &state)
{
    // The same bare engine as smallRender, so no tag or filter library can be involved.
    Torvo::Engine engine;
    engine.setPluginPaths({});
    for (const QString &name : engine.defaultLibraries())
        engine.removeDefaultLibrary(name);
    QString text;
    // 700 blocks of four variables each, two of them dotted lookups. %1 fills in i, so block 5
    // uses title_5 and value_5.
    for (int i = 0; i < 700; ++i)
        text += QStringLiteral("<div class=\"item\" id=\"item-%1\">\n<h2>{{ title_%1 }}</h2>\n"
                               "<p>{{ value_%1 }} and {{ x.name }} scored {{ x.score }}</p>\n</div>\n")
                        .arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.newTemplate(text, QStringLiteral("compile")));
    // QString stores UTF-16, two bytes per unit, hence size × 2.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(compileVariables)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
