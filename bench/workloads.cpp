// SPDX-License-Identifier: MIT
#include "workloads.h"

#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/node.h>

#include "workload_data.h"

#include <malloc.h>

namespace TorvoBench {

namespace {

using BenchData::CompileBlocks;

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

QVariantHash bigTableData()
{
    QVariantList table;
    for (const std::vector<int> &cells : BenchData::bigTable()) {
        QVariantList row;
        for (const int c : cells)
            row.append(c);
        table.append(QVariant(row));
    }
    return {{QStringLiteral("table"), table}};
}

QVariantHash escapeHeavyData()
{
    QVariantList users;
    for (const BenchData::User &user : BenchData::escapeHeavyUsers()) {
        users.append(QVariantHash{{QStringLiteral("name"), QString::fromStdString(user.name)},
                                  {QStringLiteral("email"), QString::fromStdString(user.email)},
                                  {QStringLiteral("score"), user.score}});
    }
    return {{QStringLiteral("users"), users}};
}

QVariantHash compileCheckData()
{
    QVariantHash variables;
    const std::vector<BenchData::CompileBlock> blocks = BenchData::compileCheckData();
    for (int i = 0; i < int(blocks.size()); ++i) {
        const BenchData::CompileBlock &block = blocks[size_t(i)];
        const QString n = QString::number(i);
        QVariantList list;
        for (const BenchData::CompileItem &item : block.list) {
            list.append(QVariantHash{{QStringLiteral("name"), QString::fromStdString(item.name)},
                                     {QStringLiteral("score"), item.score}});
        }
        variables.insert(QLatin1String("title_") + n, QString::fromStdString(block.title));
        variables.insert(QLatin1String("flag_") + n, block.flag);
        variables.insert(QLatin1String("value_") + n, QString::fromStdString(block.value));
        variables.insert(QLatin1String("list_") + n, list);
    }
    return variables;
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
// auto-escaping of values that are not safe. As bigtable-forloop, the rows
// also show forloop.counter and a class from cycle: what the loop's
// variables cost. As bigtable-cells, every cell reads forloop.first,
// forloop.last and forloop.counter and takes a class from cycle, as
// templates mark the first and last cell of a row: what the loop's
// variables cost in an inner loop.
class BigTable : public RenderWorkload
{
public:
    BigTable(QString name, QString source) : m_name(std::move(name)), m_source(std::move(source))
    {
    }

    QString name() const override { return m_name; }

protected:
    QString source() const override { return m_source; }
    QVariantHash data() const override { return bigTableData(); }

private:
    QString m_name;
    QString m_source;
};

// 1000 records whose names need escaping: hash lookups, a filter, escaping
// that changes the text.
class EscapeHeavy : public RenderWorkload
{
public:
    QString name() const override { return QStringLiteral("escape-heavy"); }

protected:
    QString source() const override { return escapeHeavySource(); }
    QVariantHash data() const override { return escapeHeavyData(); }
};

// A short template rendered with a context built afresh each time, its
// variables included: the fixed cost of one render.
class SmallRender : public RenderWorkload
{
public:
    QString name() const override { return QStringLiteral("small-render"); }

    // The variables go into the context one insert each, as the C++ peers
    // set theirs into a fresh dictionary: no hash is built for two names.
    void run() override
    {
        Torvo::Context c;
        c.insert(QStringLiteral("name"), QStringLiteral("World"));
        c.insert(QStringLiteral("count"), 42);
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

// small-render as most applications write it: the variables gathered in a
// QVariantHash of their own, built afresh for each render, and the context
// made from that hash.
class SmallRenderHash : public SmallRender
{
public:
    QString name() const override { return QStringLiteral("small-render-hash"); }

    void run() override
    {
        const QVariantHash variables{{QStringLiteral("name"), QStringLiteral("World")},
                                     {QStringLiteral("count"), 42}};
        Torvo::Context c(variables);
        const QString out = m_template->render(&c);
        m_sink += out.size();
    }
};

// Lexing and parsing a template of about 205 KB. Its output is the compiled
// template rendered once with the check data, so that the engines' outputs
// show that they compiled the same template.
class Compile : public Workload
{
public:
    QString name() const override { return QStringLiteral("compile"); }

    QString prepare(const Torvo::Engine *engine) override
    {
        m_engine = engine;
        m_source = compileSource();
        m_checkData = compileCheckData();
        const Torvo::Template t = m_engine->newTemplate(m_source, name());
        return t->error() == Torvo::NoError ? QString() : t->errorString();
    }

    void run() override
    {
        const Torvo::Template t = m_engine->newTemplate(m_source, name());
        m_sink += t->nodeList().size();
    }

    QString output() override
    {
        const Torvo::Template t = m_engine->newTemplate(m_source, name());
        Torvo::Context c(m_checkData);
        return t->render(&c);
    }

private:
    const Torvo::Engine *m_engine = nullptr;
    QString m_source;
    QVariantHash m_checkData;
    volatile qsizetype m_sink = 0;
};

// Appends the decimal digits of value without a temporary string.
void appendNumber(QString &out, int value)
{
    char16_t digits[12];
    char16_t *const end = digits + 12;
    char16_t *p = end;
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = u'-';
    out.append(reinterpret_cast<const QChar *>(p), end - p);
}

// The yardstick: bigtable's output written by a plain loop over the same
// QVariant data, as a developer who knows its shape would write it, with no
// template machinery: one reserved QString, the cells read as integers and
// appended digit by digit (digits need no escaping).
class Handwritten : public Workload
{
public:
    QString name() const override { return QStringLiteral("handwritten"); }

    QString prepare(const Torvo::Engine *) override
    {
        m_data = bigTableData();
        return {};
    }

    void run() override { m_sink += render().size(); }
    QString output() override { return render(); }

private:
    QString render() const
    {
        static constexpr QStringView TableStart = u"<table>\n";
        static constexpr QStringView TableEnd = u"</table>\n";
        static constexpr QStringView RowStart = u"<tr>";
        static constexpr QStringView RowEnd = u"</tr>\n";
        static constexpr QStringView CellStart = u"<td>";
        static constexpr QStringView CellEnd = u"</td>";
        const QVariantList table = m_data.value(QStringLiteral("table")).toList();
        QString out;
        // About 111 characters a row of ten cells.
        out.reserve(16 + table.size() * 128);
        out += TableStart;
        for (const QVariant &row : table) {
            out += RowStart;
            const QVariantList cells = row.toList();
            for (const QVariant &cell : cells) {
                out += CellStart;
                appendNumber(out, cell.toInt());
                out += CellEnd;
            }
            out += RowEnd;
        }
        out += TableEnd;
        return out;
    }

    QVariantHash m_data;
    volatile qsizetype m_sink = 0;
};

} // namespace

Workload::~Workload() = default;

QString bigTableSource()
{
    return QStringLiteral("<table>\n{% for row in table %}<tr>{% for c in row %}<td>{{ c }}</td>"
                          "{% endfor %}</tr>\n{% endfor %}</table>\n");
}

QString bigTableForloopSource()
{
    return QStringLiteral("<table>\n{% for row in table %}<tr class=\"{% cycle 'odd' 'even' %}\">"
                          "<td>{{ forloop.counter }}</td>{% for c in row %}<td>{{ c }}</td>"
                          "{% endfor %}</tr>\n{% endfor %}</table>\n");
}

QString bigTableCellsSource()
{
    return QStringLiteral("<table>\n{% for row in table %}<tr>{% for c in row %}"
                          "<td{% if forloop.first %} id=\"first\"{% endif %}"
                          "{% if forloop.last %} id=\"end\"{% endif %}"
                          " title=\"{{ forloop.counter }}\" class=\"{% cycle 'a' 'b' %}\">"
                          "{{ c }}</td>{% endfor %}</tr>\n{% endfor %}</table>\n");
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

namespace {

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

} // namespace

CompileHeap measureCompileHeap(const Torvo::Engine *engine)
{
    const QString source = compileSource();
    (void)engine->newTemplate(source, QStringLiteral("compile"));
    const qint64 before = heapInUse();
    Torvo::Template t;
    {
        // A text of its own, as a loader reads it and lets go once the
        // template is made: what the template keeps of it counts.
        const QString text(source.constData(), source.size());
        t = engine->newTemplate(text, QStringLiteral("compile"));
    }
    CompileHeap heap;
    heap.heapBytes = heapInUse() - before;
    heap.nodes = t->findChildren<Torvo::Node *>().size();
    return heap;
}

std::vector<std::unique_ptr<Workload>> allWorkloads()
{
    std::vector<std::unique_ptr<Workload>> workloads;
    workloads.push_back(std::make_unique<BigTable>(QStringLiteral("bigtable"), bigTableSource()));
    workloads.push_back(std::make_unique<BigTable>(QStringLiteral("bigtable-forloop"),
                                                   bigTableForloopSource()));
    workloads.push_back(std::make_unique<BigTable>(QStringLiteral("bigtable-cells"),
                                                   bigTableCellsSource()));
    workloads.push_back(std::make_unique<EscapeHeavy>());
    workloads.push_back(std::make_unique<Compile>());
    workloads.push_back(std::make_unique<SmallRender>());
    workloads.push_back(std::make_unique<SmallRenderHash>());
    workloads.push_back(std::make_unique<Handwritten>());
    workloads.push_back(pageWorkload());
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

} // namespace TorvoBench
