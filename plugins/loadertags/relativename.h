// SPDX-License-Identifier: MIT
#ifndef TORVO_LOADERTAGS_RELATIVENAME_H
#define TORVO_LOADERTAGS_RELATIVENAME_H

#include <QtCore/qstring.h>

namespace Torvo {
class Parser;
} // namespace Torvo

/*
 * Template names relative to the template they are written in, as in
 * Django: a name that begins with "./" or "../" continues the directory
 * part of the name of the template holding the tag (its name as loaders
 * know it, not the path of its file). In "app/list.html", "./layout.html"
 * is "app/layout.html" and "../item.html" is "item.html".
 */

/*
 * name resolved against templateName when it is relative, otherwise name
 * itself. Throws, quoting spelling (the name as the template writes it),
 * for a name that climbs above the top of the template's hierarchy, and
 * for one that comes back to the template itself.
 */
[[nodiscard]] QString relativeTemplateName(const QString &name, const QString &spelling,
                                           const QString &templateName);

/*
 * A tag's template argument with a relative quoted name ('./x' or "../x")
 * resolved against the template that p compiles, in the same quotes; any
 * other argument, a variable or a literal with filters, unchanged.
 */
[[nodiscard]] QString resolveRelativeLiteral(const QString &argument, const Torvo::Parser *p);

#endif // TORVO_LOADERTAGS_RELATIVENAME_H
