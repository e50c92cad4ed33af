// SPDX-License-Identifier: MIT
#include "definitions.h"

#include "jsoncontext.h"
#include "toolerror.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qprocess.h>

namespace TorvoTool {

namespace {

// Only the ASCII ranges count, so an accented letter or a letter of another script fails here even
// where QChar::isLetter() would accept it.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// An empty name fails, and so does one starting with a digit or underscore such as "1a" or "_a". A
// name with a dot such as "a.b" fails because '.' is not among the allowed characters.
bool isVariableName(const QString &name)
{
    if (name.isEmpty() || !isAsciiLetter(name.front()))
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

// Any JSON value: Qt's parser takes arrays and objects only, so the value
// is read as the one element of an array.
QVariant jsonValue(const QString &name, const QString &json)
{
    // The value is wrapped as one array element; for example "-D n:=5" gives the bytes "[5\n]".
    const QByteArray array = QByteArray("[") + json.toUtf8() + QByteArray("\n]");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(array, &error);
    // The size check rejects two values such as "1,2", which parse as a two-element array. It also
    // rejects an empty value, which becomes "[\n]" with no element.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throw ToolError{UsageFailed,
                        QStringLiteral("-D %1:= needs one JSON value, not '%2'%3")
                                .arg(name, json,
                                     error.error == QJsonParseError::NoError
                                             ? QString()
                                             : QStringLiteral(" (%1)").arg(error.errorString()))};
    // The check above has made sure the array holds exactly one element before the first one is
    // taken.
    return jsonToVariant(array).toList().first();
}

} // namespace

// Traces: "n:=5" finds '=' at 2, sees ':' before it, and yields name "n" with the JSON value 5.
// "a=b=c" splits at the first '=', giving name "a" and string "b=c". "=x" and ":=5" both leave the
// name empty and are rejected.
Definition parseDefinition(const QString &argument)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // The equals > 0 test keeps at(equals - 1) in range when the argument starts with '='.
    const bool typed = equals > 0 && argument.at(equals - 1) == u':';
    const QString name = argument.left(typed ? equals - 1 : equals);
    if (equals < 0 || name.isEmpty())
        throw ToolError{UsageFailed,
                        QStringLiteral("-D needs NAME=VALUE or NAME:=JSON, not '%1'").arg(argument)};
    if (!isVariableName(name))
        throw ToolError{UsageFailed,
                        QStringLiteral("-D '%1': a variable name is a letter followed by letters, "
                                       "digits and underscores; for a value inside another, "
                                       "use -D NAME:=JSON or a context file")
                                .arg(name)};
    const QString value = argument.mid(equals + 1);
    return {name, typed ? jsonValue(name, value) : QVariant(value)};
}

// Every value is inserted as a string, under the key the process environment gives it.
QVariantHash environmentVariables()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QVariantHash variables;
    for (const QString &name : environment.keys())
        variables.insert(name, environment.value(name));
    return variables;
}

} // namespace TorvoTool
