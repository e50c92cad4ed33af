// SPDX-License-Identifier: MIT
#ifndef TORVO_SOURCELOCATION_H
#define TORVO_SOURCELOCATION_H

#include <QtCore/qstring.h>

/**
 * \file
 * Places in templates, as errors report them.
 */

namespace Torvo {

/**
 * A place in a template, as editors count: line and column from 1, the
 * column in UTF-16 units of its line.
 *
 * A location of an error points at the start of the construct that failed,
 * its `{%` or `{{`. A line or column of 0 is not known; a location with a
 * template name and line 0 says that the error concerns that template as a
 * whole. Errors carry locations (Exception::location(),
 * TemplateImpl::errorLocation()) so that tools can point at the place.
 */
struct SourceLocation
{
    /// The name of the template (its \c objectName()); empty when not known.
    QString templateName;
    /// The line, from 1; 0 when not known.
    int line = 0;
    /// The column in UTF-16 units, from 1; 0 when not known.
    int column = 0;

    /// Whether \p a and \p b are the same place in the same template.
    friend bool operator==(const SourceLocation &a, const SourceLocation &b)
    {
        return a.line == b.line && a.column == b.column && a.templateName == b.templateName;
    }
    /// Whether \p a and \p b differ.
    friend bool operator!=(const SourceLocation &a, const SourceLocation &b) { return !(a == b); }
};

} // namespace Torvo

#endif // TORVO_SOURCELOCATION_H
