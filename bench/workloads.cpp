// SPDX-License-Identifier: MIT
#include "workloads.h"

#include <torvo/context.h>
#include <torvo/exception.h>

namespace TorvoBench {

namespace {

constexpr int BigTableRows = 1000;
constexpr int BigTableColumns = 10;
constexpr int EscapeHeavyUsers = 1000;
constexpr int CompileBlocks = 700;
constexpr int SmallRenderSteps = 100000;

// One of the 700 blocks of the compile workload: text, variables with
// filters, an if/else and a for loop.
QString compileBlock(int i)
{
    const QString n = QString::number(i);
    return QLatin1String("<div class=\"item\" id=\"item-") + n + QLatin1String("\">\n")
            + QLatin1String("<h2>{{ title_") + n + QLatin1String("|upper }}</h2>\n")
            + QLatin1String("{% if flag_") + n + QLatin1String(" %}<p class=\"on\">Item ") + n
            + QLatin1String(" is on: {{ value_") + n + QLatin1String("|lower }}</p>")
            + QLatin1String("{% else %}<p class=\"off\">Item ") + n
            + QLatin1String(" is off</p>{% endif %}\n")
            + QLatin1String("<ul>\n")
            + QLatin1String("{% for x in list_") + n
            + QLatin1String(" %}<li>{{ x.name|lower }} scored {{ x.score }} points</li>\n")
            + QLatin1String("{% endfor %}</ul>\n")
            + QLatin1String("</div>\n");
}

// A render workload: one template compiled once, rendered with a fresh
// context around the same data.
class RenderWorkload : public Workload
{
public:
    QString prepare(const Torvo::Engine *engine) override
    {
        m_data = data();
        m_template = engine->newTemplate(source(), name());
        if (m_template->error() != Torvo::NoError)
            return m_template->errorString();
        (void)output();
        if (m_template->error() != Torvo::NoError)
            return m_template->errorString();
        return {};
    }

    void run() override
    {
        Torvo::Context c(m_data);
        const QString out = m_template->render(&c);
        m_sink += out.size();
    }

    QString output() override
    {
        Torvo::Context c(m_data);
        return m_template->render(&c);
    }

protected:
    [[nodiscard]] virtual QString source() const = 0;
    [[nodiscard]] virtual QVariantHash data() const = 0;

    Torvo::Template m_template;
    QVariantHash m_data;
    // Keeps the compiler from dropping renders whose result goes unused.
    volatile qsizetype m_sink = 0;
};

// 1000 rows of the integers 1..10 in nested loops: loops, integer output,
// auto-escaping of values that are not safe.
class BigTable : public RenderWorkload
{
public:
    QString name() const override { return QStringLiteral("bigtable"); }

protected:
    QString source() const override { return bigTableSource(); }
    QVariantHash data() const override
    {
        QVariantList row;
        for (int c = 1; c <= BigTableColumns; ++c)
            row.append(c);
        QVariantList table;
        for (int r = 0; r < BigTableRows; ++r)
            table.append(QVariant(row));
        return {{QStringLiteral("table"), table}};
    }
};

// 1000 records whose names need escaping: hash lookups, a filter, escaping
// that changes the text.
class EscapeHeavy : public RenderWorkload
{
public:
    QString name() const override { return QStringLiteral("escape-heavy"); }

protected:
    QString source() const override { return escapeHeavySource(); }
    QVariantHash data() const override
    {
        QVariantList users;
        for (int i = 0; i < EscapeHeavyUsers; ++i) {
            const QString n = QString::number(i);
            users.append(QVariantHash{
                    {QStringLiteral("name"), QString(QLatin1String("Tom & <Jerry> \"#") + n
                                                     + QLatin1Char('"'))},
                    {QStringLiteral("email"),
                     QString(QLatin1String("user ") + n + QLatin1String("@example.com"))},
                    {QStringLiteral("score"), i}});
        }
        return {{QStringLiteral("users"), users}};
    }
};

// A short template rendered with a context built afresh each time, its
// variables included: the fixed cost of one render.
class SmallRender : public RenderWorkload
{
public:
    QString name() const override { return QStringLiteral("small-render"); }
    int repetitions() const override { return 5; }
    int fixedSteps() const override { return SmallRenderSteps; }

    void run() override
    {
        Torvo::Context c({{QStringLiteral("name"), QStringLiteral("World")},
                          {QStringLiteral("count"), 42}});
        const QString out = m_template->render(&c);
        m_sink += out.size();
    }

protected:
    QString source() const override { return smallRenderSource(); }
    QVariantHash data() const override
    {
        return {{QStringLiteral("name"), QStringLiteral("World")}, {QStringLiteral("count"), 42}};
    }
};

// Lexing and parsing a template of about 205 KB.
class Compile : public Workload
{
public:
    QString name() const override { return QStringLiteral("compile"); }
    int repetitions() const override { return 5; }

    QString prepare(const Torvo::Engine *engine) override
    {
        m_engine = engine;
        m_source = compileSource();
        const Torvo::Template t = m_engine->newTemplate(m_source, name());
        return t->error() == Torvo::NoError ? QString() : t->errorString();
    }

    void run() override
    {
        const Torvo::Template t = m_engine->newTemplate(m_source, name());
        m_sink += t->nodeList().size();
    }

    QString output() override { return m_source; }

private:
    const Torvo::Engine *m_engine = nullptr;
    QString m_source;
    volatile qsizetype m_sink = 0;
};

} // namespace

Workload::~Workload() = default;

QString bigTableSource()
{
    return QStringLiteral("<table>\n{% for row in table %}<tr>{% for c in row %}<td>{{ c }}</td>"
                          "{% endfor %}</tr>\n{% endfor %}</table>\n");
}

QString escapeHeavySource()
{
    return QStringLiteral("<ul>\n{% for user in users %}<li class=\"user\">{{ user.name }} - "
                          "{{ user.email|lower }} ({{ user.score }})</li>\n{% endfor %}</ul>\n");
}

QString compileSource()
{
    QString text;
    for (int i = 0; i < CompileBlocks; ++i)
        text += compileBlock(i);
    return text;
}

QString smallRenderSource()
{
    return QStringLiteral("Hello {{ name }}! You have {{ count }} new messages.");
}

std::vector<std::unique_ptr<Workload>> allWorkloads()
{
    std::vector<std::unique_ptr<Workload>> workloads;
    workloads.push_back(std::make_unique<BigTable>());
    workloads.push_back(std::make_unique<EscapeHeavy>());
    workloads.push_back(std::make_unique<Compile>());
    workloads.push_back(std::make_unique<SmallRender>());
    return workloads;
}

std::unique_ptr<Workload> workload(const QString &name)
{
    for (auto &w : allWorkloads()) {
        if (w->name() == name)
            return std::move(w);
    }
    return nullptr;
}

QStringList workloadNames()
{
    QStringList names;
    for (const auto &w : allWorkloads())
        names.append(w->name());
    return names;
}

std::unique_ptr<Torvo::Engine> makeEngine(const QString &pluginPath, QStringList *missingLibraries)
{
    auto engine = std::make_unique<Torvo::Engine>();
    engine->setPluginPaths({pluginPath});
    for (const QString &library : engine->defaultLibraries()) {
        try {
            engine->loadLibrary(library);
        } catch (const Torvo::Exception &) {
            engine->removeDefaultLibrary(library);
            if (missingLibraries)
                missingLibraries->append(library);
        }
    }
    return engine;
}

quint32 fnv1a32(const QString &text)
{
    quint32 hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace TorvoBench
