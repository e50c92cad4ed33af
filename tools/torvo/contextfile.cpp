// SPDX-License-Identifier: MIT
#include "contextfile.h"

#include "jsoncontext.h"
#include "toolerror.h"
#include "yamlcontext.h"

namespace TorvoTool {

namespace {

bool isYamlFile(const QString &name)
{
    return name.endsWith(QLatin1String(".yaml"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".yml"), Qt::CaseInsensitive);
}

/// The first character of data from index on that is not white space (nor
/// a byte order mark at the start); 0 when there is none.
char firstSignificant(const QByteArray &data, qsizetype index = 0)
{
    if (index == 0 && data.startsWith("\xef\xbb\xbf"))
        index = 3;
    for (; index < data.size(); ++index) {
        const char c = data.at(index);
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c;
    }
    return 0;
}

/*
 * Whether text of unknown format is JSON rather than YAML: an array, an
 * object whose first key is quoted, an empty object, or nothing at all.
 * A YAML flow mapping («{name: Ann}») begins with a brace too, but its keys
 * need no quotes.
 */
bool looksLikeJson(const QByteArray &data)
{
    const char first = firstSignificant(data);
    if (first != '{')
        return first == '[' || first == 0;
    const char afterBrace = firstSignificant(data, data.indexOf('{') + 1);
    return afterBrace == '"' || afterBrace == '}';
}

} // namespace

QVariantHash readContextFile(const QString &name, const QByteArray &data, ContextFormat format)
{
    QVariantHash variables;
    JsonError error;
    const bool yaml = format == ContextFormat::Detected ? !looksLikeJson(data) : isYamlFile(name);
    const bool parsed = yaml ? parseYamlContext(data, &variables, &error)
                             : parseJsonContext(data, &variables, &error);
    if (!parsed)
        throw ToolError{UsageFailed, QStringLiteral("%1:%2:%3: %4")
                                             .arg(name, QString::number(error.line),
                                                  QString::number(error.column), error.message)};
    return variables;
}

} // namespace TorvoTool
