// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_TEMPLATESTRINGS_H
#define TORVO_TOOL_TEMPLATESTRINGS_H

#include <torvo/tokenizer.h>

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

namespace TorvoTool {

/// A string of a template that a localizer translates, as it looks it up.
struct TranslatableString
{
    QString source; ///< the text (for a plural message, the singular form)
    QString disambiguation; ///< the template's context; empty for none
    bool plural = false;
    QString pluralSource; ///< the template's own plural form
    int line = 0; ///< counted from 1
};

/// Something in a template that stops a string from being found.
struct TemplateProblem
{
    int line = 0; ///< counted from 1
    QString message;
    bool isError = true; ///< false for a string left out on purpose
};

struct TemplateStrings
{
    QList<TranslatableString> strings; ///< in the order of the template
    QList<TemplateProblem> problems;
};

/*
 * The translatable strings of a template's text, read as an engine with
 * the trimming reads it, without any tag library:
 *
 *   _("text") and _('text')   in variables and in the arguments of any tag
 *   {% translate "text" %}    (trans) with a literal message; its literal
 *                             context is the disambiguation
 *   {% blocktranslate %}      (blocktrans) the message of its body, a
 *                             plural one with count
 *
 * The bodies of comment and verbatim are skipped, as they never render. A
 * malformed translation tag is a problem of its line, and the text after
 * it is read on; so is a translate or blocktranslate whose context is not
 * a string literal, which cannot be looked up the same way every time.
 */
[[nodiscard]] TemplateStrings translatableStrings(const QString &templateText,
                                                 Torvo::Trimming trimming);

} // namespace TorvoTool

#endif // TORVO_TOOL_TEMPLATESTRINGS_H
