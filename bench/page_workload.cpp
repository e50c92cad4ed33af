// SPDX-License-Identifier: MIT
// The workload "page": a realistic page, as a site renders it. A child of a
// base with five blocks and block.super, an include per row of 50 orders,
// cycle, ifchanged, with, and the filters date, floatformat, truncatewords,
// default, length and urlize. Its templates come from an in-memory loader
// behind the caching loader, as an application's would come from files, and
// are compiled once; each render has a fresh context around the same data.
// Templates and data are those that scripts/bench_peers.py gives Django.
#include "workloads.h"

#include <torvo/cachingloaderdecorator.h>
#include <torvo/context.h>
#include <torvo/inmemorytemplateloader.h>

#include <QtCore/qdatetime.h>

namespace TorvoBench {

namespace {

const char16_t PageBase[] =
        u"<!DOCTYPE html>\n<html>\n<head>\n<title>{% block title %}Shop{% endblock %}</title>\n"
        u"{% block head %}<link rel=\"stylesheet\" href=\"/static/site.css\">{% endblock %}\n"
        u"</head>\n<body>\n<header><h1>{{ site.name }}</h1></header>\n"
        u"<main>\n{% block content %}{% endblock %}\n</main>\n"
        u"<aside>\n{% block sidebar %}<p>Updated {{ updated|date:\"j F Y, H:i\" }}</p>"
        u"{% endblock %}\n</aside>\n"
        u"<footer>{% block footer %}&copy; {{ site.name }}{% endblock %}</footer>\n"
        u"</body>\n</html>\n";

const char16_t PageChild[] =
        u"{% extends \"base.html\" %}\n"
        u"{% block title %}{{ title }} - {{ block.super }}{% endblock %}\n"
        u"{% block head %}{{ block.super }}\n"
        u"<meta name=\"description\" content=\"{{ description|truncatewords:8 }}\">{% endblock %}\n"
        u"{% block content %}{% with count=orders|length %}<h2>{{ title }}: {{ count }}</h2>"
        u"{% endwith %}\n<table>\n{% for order in orders %}"
        u"{% ifchanged %}<tr class=\"month\"><th colspan=\"6\">{{ order.date|date:\"F Y\" }}"
        u"</th></tr>\n{% endifchanged %}{% cycle 'odd' 'even' as rowclass silent %}"
        u"{% include \"row.html\" %}{% endfor %}</table>{% endblock %}\n"
        u"{% block sidebar %}{{ block.super }}\n<p>{{ notes|urlize }}</p>{% endblock %}\n"
        u"{% block footer %}{{ block.super }} {{ updated|date:\"Y\" }}{% endblock %}\n";

const char16_t PageRow[] =
        u"<tr class=\"{{ rowclass }}\"><td>{{ order.id }}</td>"
        u"<td>{{ order.date|date:\"D d M Y H:i\" }}</td>"
        u"<td>{{ order.customer|default:\"(guest)\" }}</td>"
        u"{% with total=order.total %}<td>{{ total|floatformat:2 }}</td>{% endwith %}"
        u"<td>{{ order.note|truncatewords:6|urlize }}</td><td>{{ order.lines|length }}</td></tr>\n";

constexpr int PageOrders = 50;

QVariantHash pageOrder(int i)
{
    static const QString notes[] = {
            QStringLiteral("Call about https://example.com/orders/%1 or write to help@example.com "
                           "today"),
            QStringLiteral("Leave at the door & ring twice"), QString()};
    QVariantList lines;
    for (int n = 0; n < i % 4 + 1; ++n)
        lines.append(QStringLiteral("item"));
    const QString note = i % 3 == 0 ? notes[0].arg(i) : notes[i % 3];
    return {{QStringLiteral("id"), 1000 + i},
            {QStringLiteral("date"),
             QDateTime(QDate(2024, 1, 1).addDays(2 * i), QTime(9 + i % 9, i * 13 % 60))},
            {QStringLiteral("customer"),
             i % 7 == 0 ? QString() : QStringLiteral("Customer <%1> & Sons").arg(i)},
            {QStringLiteral("total"), i * 37.25 + 0.5},
            {QStringLiteral("note"), note},
            {QStringLiteral("lines"), lines}};
}

QVariantHash pageData()
{
    QVariantList orders;
    for (int i = 0; i < PageOrders; ++i)
        orders.append(pageOrder(i));
    const QVariantHash site{{QStringLiteral("name"), QStringLiteral("Shop & Co")}};
    return {{QStringLiteral("site"), site},
            {QStringLiteral("title"), QStringLiteral("Orders")},
            {QStringLiteral("description"),
             QStringLiteral("All the orders of the last four months with their totals, notes "
                            "and items")},
            {QStringLiteral("notes"),
             QStringLiteral("Questions? See https://example.com/help, or mail help@example.com.")},
            {QStringLiteral("updated"), QDateTime(QDate(2024, 5, 2), QTime(14, 30))},
            {QStringLiteral("orders"), orders}};
}

class Page : public Workload
{
public:
    QString name() const override { return QStringLiteral("page"); }

    // The page has an engine of its own, for its loaders, with the plugins
    // of the one given.
    QString prepare(const Torvo::Engine *engine) override
    {
        m_engine = makeEngine(engine->pluginPaths().value(0), nullptr);
        auto templates = QSharedPointer<Torvo::InMemoryTemplateLoader>::create();
        templates->setTemplate(QStringLiteral("base.html"), QString::fromUtf16(PageBase));
        templates->setTemplate(QStringLiteral("page.html"), QString::fromUtf16(PageChild));
        templates->setTemplate(QStringLiteral("row.html"), QString::fromUtf16(PageRow));
        m_engine->addTemplateLoader(
                QSharedPointer<Torvo::CachingLoaderDecorator>::create(templates));
        m_data = pageData();
        m_template = m_engine->loadByName(QStringLiteral("page.html"));
        if (m_template->error() != Torvo::NoError)
            return m_template->errorString();
        (void)output();
        return m_template->error() == Torvo::NoError ? QString() : m_template->errorString();
    }

    // One render with a fresh context around the same data.
    QString output() override
    {
        Torvo::Context c(m_data);
        return m_template->render(&c);
    }

    void run() override { m_sink += output().size(); }

private:
    std::unique_ptr<Torvo::Engine> m_engine;
    Torvo::Template m_template;
    QVariantHash m_data;
    volatile qsizetype m_sink = 0;
};

} // namespace

std::unique_ptr<Workload> pageWorkload()
{
    return std::make_unique<Page>();
}

} // namespace TorvoBench
