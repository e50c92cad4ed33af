// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_TEMPLATEREFERENCES_H
#define TORVO_TOOL_TEMPLATEREFERENCES_H

#include <torvo/tokenizer.h>

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

namespace TorvoTool {

/// An {% include %} or {% extends %} of a template named by a string literal.
struct TemplateReference
{
    enum Kind { Include, Extends };

    Kind kind = Include;
    QString name; ///< the template's name, the literal without its quotes
    int line = 0; ///< of the tag's "{%", from 1
    int column = 0; ///< of the tag's "{%", from 1, in UTF-16 units
};

/*
 * The templates that text includes or extends by a literal name, in the
 * order of their tags, with the places of the tags; a name that an
 * expression computes is left out. Text is cut as the engine cuts it with
 * the trimming, so that lines and columns are the ones errors give.
 */
[[nodiscard]] QList<TemplateReference> literalReferences(const QString &text,
                                                         Torvo::Trimming trimming);

} // namespace TorvoTool

#endif // TORVO_TOOL_TEMPLATEREFERENCES_H
