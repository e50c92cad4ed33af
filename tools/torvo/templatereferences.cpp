// SPDX-License-Identifier: MIT
#include "templatereferences.h"

#include <torvo/util.h>

#include <QtCore/qstringlist.h>

namespace TorvoTool {

namespace {

/// A string literal as the template language writes one: "..." or '...'.
bool isStringLiteral(const QString &word)
{
    // A literal needs both of its quotes, so a word of one character is rejected even when that
    // character is a quote.
    if (word.size() < 2)
        return false;
    const QChar quote = word.front();
    return (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) && word.back() == quote;
}

} // namespace

QList<TemplateReference> literalReferences(const QString &text, Torvo::Trimming trimming)
{
    QList<TemplateReference> references;
    for (const Torvo::Token &token : Torvo::tokenize(text, trimming)) {
        if (token.type != Torvo::BlockToken)
            continue;
        const QStringList words = Torvo::smartSplit(token.content);
        // Tags without an argument, or whose argument is a variable or expression such as {%
        // include name %}, are skipped: only a quoted name is known without rendering.
        if (words.size() < 2 || !isStringLiteral(words.at(1)))
            continue;
        TemplateReference reference;
        if (words.constFirst() == QLatin1String("include"))
            reference.kind = TemplateReference::Include;
        else if (words.constFirst() == QLatin1String("extends"))
            reference.kind = TemplateReference::Extends;
        else
            continue;
        reference.name = Torvo::unescapeStringLiteral(words.at(1));
        // The +1 makes the token's line and column count from 1, as TemplateReference's fields do.
        reference.line = token.lineNumber + 1;
        reference.column = token.column + 1;
        references.append(reference);
    }
    return references;
}

} // namespace TorvoTool
