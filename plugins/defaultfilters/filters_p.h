// SPDX-License-Identifier: MIT
#ifndef TORVO_DEFAULTFILTERS_FILTERS_P_H
#define TORVO_DEFAULTFILTERS_FILTERS_P_H

#include <torvo/filter.h>

#include <QtCore/qvariant.h>

/*
 * The standard filters, one function each, grouped by the file that
 * implements them. Each receives the filter object (for the escaping of the
 * current output stream), the value, the argument (invalid when none was
 * written) and the auto-escaping switch; which of them keep safe input safe
 * is recorded in the library's table (defaultfilters.cpp).
 */

namespace Torvo::DefaultFilters {

using FilterFunction = QVariant (*)(const Filter &filter, const QVariant &input,
                                    const QVariant &argument, bool autoescape);

#define TORVO_DECLARE_FILTER(name)                                                                 \
    QVariant name(const Filter &filter, const QVariant &input, const QVariant &argument,           \
                  bool autoescape)

// stringfilters.cpp
TORVO_DECLARE_FILTER(addslashes);
TORVO_DECLARE_FILTER(capfirst);
TORVO_DECLARE_FILTER(center);
TORVO_DECLARE_FILTER(cut);
TORVO_DECLARE_FILTER(escapejs);
TORVO_DECLARE_FILTER(iriencode);
TORVO_DECLARE_FILTER(ljust);
TORVO_DECLARE_FILTER(lower);
TORVO_DECLARE_FILTER(makeList);
TORVO_DECLARE_FILTER(phone2numeric);
TORVO_DECLARE_FILTER(rjust);
TORVO_DECLARE_FILTER(slugify);
TORVO_DECLARE_FILTER(stringformat);
TORVO_DECLARE_FILTER(title);
TORVO_DECLARE_FILTER(truncatechars);
TORVO_DECLARE_FILTER(truncatewords);
TORVO_DECLARE_FILTER(upper);
TORVO_DECLARE_FILTER(urlencode);
TORVO_DECLARE_FILTER(wordcount);
TORVO_DECLARE_FILTER(wordwrap);

// htmlfilters.cpp
TORVO_DECLARE_FILTER(escape);
TORVO_DECLARE_FILTER(forceEscape);
TORVO_DECLARE_FILTER(jsonScript);
TORVO_DECLARE_FILTER(linebreaks);
TORVO_DECLARE_FILTER(linebreaksbr);
TORVO_DECLARE_FILTER(linenumbers);
TORVO_DECLARE_FILTER(safe);
TORVO_DECLARE_FILTER(safeseq);
TORVO_DECLARE_FILTER(striptags);
TORVO_DECLARE_FILTER(truncatecharsHtml);
TORVO_DECLARE_FILTER(truncatewordsHtml);

// urlize.cpp
TORVO_DECLARE_FILTER(urlize);
TORVO_DECLARE_FILTER(urlizetrunc);

// listfilters.cpp
TORVO_DECLARE_FILTER(dictsort);
TORVO_DECLARE_FILTER(dictsortreversed);
TORVO_DECLARE_FILTER(first);
TORVO_DECLARE_FILTER(join);
TORVO_DECLARE_FILTER(last);
TORVO_DECLARE_FILTER(length);
TORVO_DECLARE_FILTER(lengthIs);
TORVO_DECLARE_FILTER(random);
TORVO_DECLARE_FILTER(slice);
TORVO_DECLARE_FILTER(unorderedList);

// numberfilters.cpp
TORVO_DECLARE_FILTER(add);
TORVO_DECLARE_FILTER(divisibleby);
TORVO_DECLARE_FILTER(filesizeformat);
TORVO_DECLARE_FILTER(floatformat);
TORVO_DECLARE_FILTER(getDigit);

// datefilters.cpp
TORVO_DECLARE_FILTER(date);
TORVO_DECLARE_FILTER(time);
TORVO_DECLARE_FILTER(timesince);
TORVO_DECLARE_FILTER(timeuntil);

// logicfilters.cpp
TORVO_DECLARE_FILTER(defaultValue);
TORVO_DECLARE_FILTER(defaultIfNone);
TORVO_DECLARE_FILTER(pluralize);
TORVO_DECLARE_FILTER(pprint);
TORVO_DECLARE_FILTER(yesno);

#undef TORVO_DECLARE_FILTER

} // namespace Torvo::DefaultFilters

#endif // TORVO_DEFAULTFILTERS_FILTERS_P_H
