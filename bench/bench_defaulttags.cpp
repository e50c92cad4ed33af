// SPDX-License-Identifier: MIT
// Rendering speed of the standard tags' hot path, the for loop: a table of
// 1000 rows of 10 integers, in cells per second.
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/template.h>

#include <benchmark/benchmark.h>

namespace {

// Ten columns per row, so each render walks 1000 × 10 = 10000 cells.
constexpr int rowCount = 1000;
constexpr int columnCount = 10;

// Row r holds r*10 through r*10+9, so row 3 is 30 to 39, and the whole table covers 0 to 9999
// once.
QVariantList table()
{
    QVariantList rows;
    for (int r = 0; r < rowCount; ++r) {
        QVariantList row;
        for (int c = 0; c < columnCount; ++c)
            row.append(r * columnCount + c);
        rows.append(QVariant(row));
    }
    return rows;
}

// Removes every default library and then loads only torvo_defaulttags from the build's plugin
// path, so the template has for and if but no filters. A compile error skips the benchmark with
// the engine's message.
void renderTable(benchmark::State &state, const QString &content)
{
    Torvo::Engine engine;
    engine.setPluginPaths({QStringLiteral(TORVO_PLUGIN_PATH)});
    for (const QString &name : engine.defaultLibraries())
        engine.removeDefaultLibrary(name);
    engine.addDefaultLibrary(QStringLiteral("torvo_defaulttags"));
    const Torvo::Template t = engine.newTemplate(content, QStringLiteral("table"));
    if (t->error() != Torvo::NoError) {
        state.SkipWithError(qPrintable(t->errorString()));
        return;
    }
    // Built once, outside the timed loop, so each iteration measures the render alone.
    Torvo::Context context({{QStringLiteral("table"), table()}});
    for (auto _ : state)
        benchmark::DoNotOptimize(t->render(&context));
    // Each render visits 1000 × 10 cells, so the reported rate is cells per second.
    state.SetItemsProcessed(state.iterations() * rowCount * columnCount);
}

void BM_ForTable(benchmark::State &state)
{
    renderTable(state, QStringLiteral("{% for row in table %}<tr>{% for c in row %}<td>{{ c }}</td>"
                                      "{% endfor %}</tr>{% endfor %}"));
}
BENCHMARK(BM_ForTable)->Unit(benchmark::kMillisecond);

// The same table reading the loop record in every cell.
void BM_ForTableWithForloop(benchmark::State &state)
{
    // forloop.first is true only in the first cell of each row, so the class is written once per
    // row while the counter is printed in every cell.
    renderTable(state, QStringLiteral("{% for row in table %}<tr>{% for c in row %}"
                                      "<td{% if forloop.first %} class=\"first\"{% endif %}>"
                                      "{{ forloop.counter }}:{{ c }}</td>{% endfor %}</tr>{% endfor %}"));
}
BENCHMARK(BM_ForTableWithForloop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
