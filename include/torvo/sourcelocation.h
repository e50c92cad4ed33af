// SPDX-License-Identifier: MIT
#ifndef TORVO_SOURCELOCATION_H
#define TORVO_SOURCELOCATION_H

#include <QtCore/qstring.h>

namespace Torvo {

/*
 * A place in a template, as editors count: line and column from 1, the
 * column in UTF-16 units of its line. A location of an error points at the
 * start of the construct that failed, its "{%" or "{{". A line or column
 * of 0 is not known; a location with a template name and line 0 says that
 * the error concerns that template as a whole.
 */
struct SourceLocation
{
    QString templateName;
    int line = 0;
    int column = 0;

    friend bool operator==(const SourceLocation &a, const SourceLocation &b)
    {
        return a.line == b.line && a.column == b.column && a.templateName == b.templateName;
    }
    friend bool operator!=(const SourceLocation &a, const SourceLocation &b) { return !(a == b); }
};

} // namespace Torvo

#endif // TORVO_SOURCELOCATION_H
