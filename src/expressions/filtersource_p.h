// SPDX-License-Identifier: MIT
#ifndef TORVO_FILTERSOURCE_P_H
#define TORVO_FILTERSOURCE_P_H

#include <QtCore/qsharedpointer.h>
#include <QtCore/qstring.h>

namespace Torvo {

class Filter;

/*
 * What a filter expression needs from whoever compiles it: the filters by
 * name, and where the text stands, for the errors of a strict expression.
 * The parser is one; an expression knows nothing else of it.
 */
class FilterSource
{
public:
    virtual ~FilterSource() = default;

    /// The filter called name; throws Exception (UnknownFilterError) when
    /// there is none.
    [[nodiscard]] virtual QSharedPointer<Filter> filter(const QString &name) const = 0;
    /// The line being compiled, counted as the tokens count it.
    [[nodiscard]] virtual int currentLineNumber() const = 0;
    /// The name of the template being compiled, empty when it has none.
    [[nodiscard]] virtual QString templateName() const = 0;

protected:
    FilterSource() = default;
    FilterSource(const FilterSource &) = default;
    FilterSource &operator=(const FilterSource &) = default;
};

} // namespace Torvo

#endif // TORVO_FILTERSOURCE_P_H
