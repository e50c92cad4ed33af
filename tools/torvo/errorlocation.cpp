// SPDX-License-Identifier: MIT
#include "errorlocation.h"

#include <QtCore/qregularexpression.h>

#include <limits>

namespace TorvoTool {

namespace {

/// ", line N, NAME" up to the next decoration or the end of the message.
const QRegularExpression &decoration()
{
    static const QRegularExpression re(
            QStringLiteral(", line (\\d+), (.*?)(?=, line \\d+, |$)"),
            QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression &invalidBlockTag()
{
    static const QRegularExpression re(QStringLiteral("(Invalid block tag) on line (\\d+)(:)"));
    return re;
}

/// "Template A cannot extend B: ", as the loader tags put it in front of
/// the error of a parent or included template B.
const QRegularExpression &loadedTemplatePrefix()
{
    static const QRegularExpression re(
            QStringLiteral("Template (.*?) cannot (?:extend|include) (.*?): "));
    return re;
}

/*
 * The template at fault after a chain of such prefixes at the start of the
 * message: the innermost B, or its A when B was not found at all; empty
 * when there is no prefix.
 */
QString innermostLoadedTemplate(const QString &message)
{
    QRegularExpressionMatch innermost;
    for (qsizetype offset = 0;;) {
        const QRegularExpressionMatch prefix = loadedTemplatePrefix().match(
                message, offset, QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption);
        if (!prefix.hasMatch())
            break;
        innermost = prefix;
        offset = prefix.capturedEnd();
    }
    if (!innermost.hasMatch())
        return QString();
    const bool notFound = QStringView(message).mid(innermost.capturedEnd())
                                  .startsWith(QLatin1String("Template not found, "));
    return innermost.captured(notFound ? 1 : 2);
}

/// A 0-based line number of the lexer as editors count lines.
int editorLine(const QString &digits)
{
    bool ok = false;
    const int line = digits.toInt(&ok);
    return ok && line >= 0 && line < std::numeric_limits<int>::max() ? line + 1 : 0;
}

} // namespace

TemplateErrorLocation locateTemplateError(const QString &errorString)
{
    TemplateErrorLocation location;
    location.message = errorString;

    const QRegularExpressionMatch decorated = decoration().match(errorString);
    if (decorated.hasMatch()) {
        location.templateName = decorated.captured(2);
        location.line = editorLine(decorated.captured(1));
        location.message = errorString.left(decorated.capturedStart());
    }

    const QRegularExpressionMatch invalid = invalidBlockTag().match(location.message);
    if (invalid.hasMatch()) {
        location.line = editorLine(invalid.captured(2));
        location.message.replace(invalid.capturedStart(), invalid.capturedLength(),
                                 invalid.captured(1) + invalid.captured(3));
    }
    if (location.templateName.isEmpty())
        location.templateName = innermostLoadedTemplate(location.message);
    return location;
}

} // namespace TorvoTool
