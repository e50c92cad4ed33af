// SPDX-License-Identifier: MIT
#include "defaultfilters.h"

#include "filters_p.h"

#include <array>

namespace Torvo::DefaultFilters {

namespace {

// One filter of the table: its function, whether it keeps safe input safe
// (the filter expression applies that rule to the result) and how it takes
// its argument (the parser checks that).
class TableFilter final : public Filter
{
public:
    TableFilter(FilterFunction function, bool safe, ArgumentUse argumentUse)
        : m_function(function)
        , m_safe(safe)
        , m_argumentUse(argumentUse)
    { }

    // A missing value reaches Django's filters as the empty string (its
    // string_if_invalid), so it reaches these as one too: it is not None.
    QVariant apply(const QVariant &input, const QVariant &argument, bool autoescape) const override
    {
        if (!input.isValid())
            return m_function(*this, QVariant(QString()), argument, autoescape);
        return m_function(*this, input, argument, autoescape);
    }

    bool isSafe() const override { return m_safe; }
    ArgumentUse argumentUse() const override { return m_argumentUse; }

private:
    FilterFunction m_function;
    bool m_safe;
    ArgumentUse m_argumentUse;
};

struct FilterEntry
{
    const char *name;
    FilterFunction function;
    bool isSafe;
    Filter::ArgumentUse argumentUse;
};

constexpr bool Safe = true;
constexpr bool NotSafe = false;
constexpr Filter::ArgumentUse Never = Filter::ArgumentUse::Never;
constexpr Filter::ArgumentUse Optional = Filter::ArgumentUse::Optional;
constexpr Filter::ArgumentUse Required = Filter::ArgumentUse::Required;

/*
 * Every filter of the library with its safety and its argument, as Django
 * registers and declares them (an argument with a default is optional).
 * The filters that also depend on auto-escaping (join, linebreaks,
 * linebreaksbr, linenumbers, unordered_list, urlize, urlizetrunc) read the
 * switch from their autoescape argument. Django's take it as a keyword
 * argument, which a template argument would fill, so that they fail only
 * when they render; here they take no template argument.
 */
constexpr std::array<FilterEntry, 57> table = {{
        {"add", add, NotSafe, Required},
        {"addslashes", addslashes, Safe, Never},
        {"capfirst", capfirst, Safe, Never},
        {"center", center, Safe, Required},
        {"cut", cut, NotSafe, Required},
        {"date", date, NotSafe, Optional},
        {"default", defaultValue, NotSafe, Required},
        {"default_if_none", defaultIfNone, NotSafe, Required},
        {"dictsort", dictsort, NotSafe, Required},
        {"dictsortreversed", dictsortreversed, NotSafe, Required},
        {"divisibleby", divisibleby, NotSafe, Required},
        {"escape", escape, Safe, Never},
        {"escapejs", escapejs, NotSafe, Never},
        {"filesizeformat", filesizeformat, Safe, Never},
        {"first", first, NotSafe, Never},
        {"floatformat", floatformat, Safe, Optional},
        {"force_escape", forceEscape, Safe, Never},
        {"get_digit", getDigit, NotSafe, Required},
        {"iriencode", iriencode, Safe, Never},
        {"join", join, Safe, Required},
        {"json_script", jsonScript, Safe, Required},
        {"last", last, Safe, Never},
        {"length", length, NotSafe, Never},
        {"length_is", lengthIs, NotSafe, Required},
        {"linebreaks", linebreaks, Safe, Never},
        {"linebreaksbr", linebreaksbr, Safe, Never},
        {"linenumbers", linenumbers, Safe, Never},
        {"ljust", ljust, Safe, Required},
        {"lower", lower, Safe, Never},
        {"make_list", makeList, NotSafe, Never},
        {"phone2numeric", phone2numeric, Safe, Never},
        {"pluralize", pluralize, NotSafe, Optional},
        {"pprint", pprint, Safe, Never},
        {"random", random, Safe, Never},
        {"rjust", rjust, Safe, Required},
        {"safe", safe, Safe, Never},
        {"safeseq", safeseq, Safe, Never},
        {"slice", slice, Safe, Required},
        {"slugify", slugify, Safe, Never},
        {"stringformat", stringformat, Safe, Required},
        {"striptags", striptags, Safe, Never},
        {"time", time, NotSafe, Optional},
        {"timesince", timesince, NotSafe, Optional},
        {"timeuntil", timeuntil, NotSafe, Optional},
        {"title", title, Safe, Never},
        {"truncatechars", truncatechars, Safe, Required},
        {"truncatechars_html", truncatecharsHtml, Safe, Required},
        {"truncatewords", truncatewords, Safe, Required},
        {"truncatewords_html", truncatewordsHtml, Safe, Required},
        {"unordered_list", unorderedList, Safe, Never},
        {"upper", upper, NotSafe, Never},
        {"urlencode", urlencode, NotSafe, Optional},
        {"urlize", urlize, Safe, Never},
        {"urlizetrunc", urlizetrunc, Safe, Required},
        {"wordcount", wordcount, NotSafe, Never},
        {"wordwrap", wordwrap, Safe, Required},
        {"yesno", yesno, NotSafe, Optional},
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
        filters.insert(QLatin1String(entry.name),
                       new TableFilter(entry.function, entry.isSafe, entry.argumentUse));
    return filters;
}

} // namespace Torvo::DefaultFilters
