// SPDX-License-Identifier: MIT
#include "defaultfilters.h"

#include "filters_p.h"

#include <array>

namespace Torvo::DefaultFilters {

namespace {

// One filter of the table: its function and whether it keeps safe input
// safe. The filter expression applies that rule to the result.
class TableFilter final : public Filter
{
public:
    TableFilter(FilterFunction function, bool safe)
        : m_function(function)
        , m_safe(safe)
    { }

    // A missing value reaches Django's filters as the empty string (its
    // string_if_invalid), so it reaches these as one too: it is not None.
    QVariant apply(const QVariant &input, const QVariant &argument, bool autoescape) const override
    {
        return m_function(*this, input.isValid() ? input : QVariant(QString()), argument,
                          autoescape);
    }

    bool isSafe() const override { return m_safe; }

private:
    FilterFunction m_function;
    bool m_safe;
};

struct FilterEntry
{
    const char *name;
    FilterFunction function;
    bool isSafe;
};

constexpr bool Safe = true;
constexpr bool NotSafe = false;

/*
 * Every filter of the library with its safety, as Django registers them.
 * The filters that also depend on auto-escaping (join, linebreaks,
 * linebreaksbr, linenumbers, unordered_list, urlize, urlizetrunc) read the
 * switch from their autoescape argument.
 */
constexpr std::array<FilterEntry, 57> table = {{
        {"add", add, NotSafe},
        {"addslashes", addslashes, Safe},
        {"capfirst", capfirst, Safe},
        {"center", center, Safe},
        {"cut", cut, NotSafe},
        {"date", date, NotSafe},
        {"default", defaultValue, NotSafe},
        {"default_if_none", defaultIfNone, NotSafe},
        {"dictsort", dictsort, NotSafe},
        {"dictsortreversed", dictsortreversed, NotSafe},
        {"divisibleby", divisibleby, NotSafe},
        {"escape", escape, Safe},
        {"escapejs", escapejs, NotSafe},
        {"filesizeformat", filesizeformat, Safe},
        {"first", first, NotSafe},
        {"floatformat", floatformat, Safe},
        {"force_escape", forceEscape, Safe},
        {"get_digit", getDigit, NotSafe},
        {"iriencode", iriencode, Safe},
        {"join", join, Safe},
        {"json_script", jsonScript, Safe},
        {"last", last, Safe},
        {"length", length, NotSafe},
        {"length_is", lengthIs, NotSafe},
        {"linebreaks", linebreaks, Safe},
        {"linebreaksbr", linebreaksbr, Safe},
        {"linenumbers", linenumbers, Safe},
        {"ljust", ljust, Safe},
        {"lower", lower, Safe},
        {"make_list", makeList, NotSafe},
        {"phone2numeric", phone2numeric, Safe},
        {"pluralize", pluralize, NotSafe},
        {"pprint", pprint, Safe},
        {"random", random, Safe},
        {"rjust", rjust, Safe},
        {"safe", safe, Safe},
        {"safeseq", safeseq, Safe},
        {"slice", slice, Safe},
        {"slugify", slugify, Safe},
        {"stringformat", stringformat, Safe},
        {"striptags", striptags, Safe},
        {"time", time, NotSafe},
        {"timesince", timesince, NotSafe},
        {"timeuntil", timeuntil, NotSafe},
        {"title", title, Safe},
        {"truncatechars", truncatechars, Safe},
        {"truncatechars_html", truncatecharsHtml, Safe},
        {"truncatewords", truncatewords, Safe},
        {"truncatewords_html", truncatewordsHtml, Safe},
        {"unordered_list", unorderedList, Safe},
        {"upper", upper, NotSafe},
        {"urlencode", urlencode, NotSafe},
        {"urlize", urlize, Safe},
        {"urlizetrunc", urlizetrunc, Safe},
        {"wordcount", wordcount, NotSafe},
        {"wordwrap", wordwrap, Safe},
        {"yesno", yesno, NotSafe},
}};

} // namespace

DefaultFiltersLibrary::DefaultFiltersLibrary(QObject *parent)
    : QObject(parent)
{ }

QHash<QString, Filter *> DefaultFiltersLibrary::filters(const QString &name)
{
    Q_UNUSED(name)
    QHash<QString, Filter *> filters;
    filters.reserve(qsizetype(table.size()));
    for (const FilterEntry &entry : table)
        filters.insert(QLatin1String(entry.name), new TableFilter(entry.function, entry.isSafe));
    return filters;
}

} // namespace Torvo::DefaultFilters
