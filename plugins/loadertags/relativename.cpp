// SPDX-License-Identifier: MIT
#include "relativename.h"

#include <torvo/exception.h>
#include <torvo/parser.h>
#include <torvo/template.h>

#include <QtCore/qdir.h>

using namespace Torvo;

namespace {

// Only these two prefixes count; "layout.html" or "/x" is returned as written.
bool isRelative(const QString &name)
{
    return name.startsWith(QLatin1String("./")) || name.startsWith(QLatin1String("../"));
}

// Whether argument is a whole quoted literal: one quote character at both
// ends and nowhere between, so that no filter follows it.
bool isQuotedLiteral(const QString &argument)
{
    if (argument.size() < 2)
        return false;
    const QChar quote = argument.front();
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        return false;
    // "'a.html'" passes; "'a'|upper" fails on its last character, and "'a'+'b'" fails because
    // indexOf finds a quote at 2, not at 6.
    return argument.back() == quote && argument.indexOf(quote, 1) == argument.size() - 1;
}

} // namespace

QString relativeTemplateName(const QString &name, const QString &spelling,
                             const QString &templateName)
{
    if (!isRelative(name))
        return name;
    QString current = templateName;
    // Leading slashes are dropped so that the directory part and the comparison below use the same
    // form of the name.
    while (current.startsWith(QLatin1Char('/')))
        current.remove(0, 1);
    const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
    // From "app/list.html", slash is 3 and "../item.html" becomes cleanPath("app/../item.html"),
    // which is "item.html"; with no slash, "./x" gives "x".
    const QString resolved = QDir::cleanPath(slash < 0 ? name : current.left(slash + 1) + name);
    // cleanPath keeps any leading ".." it cannot cancel, as for "../x" from "list.html".
    if (resolved == QLatin1String("..") || resolved.startsWith(QLatin1String("../")))
        throw Exception(SyntaxError,
                        QStringLiteral("The relative path '%1' points outside the file hierarchy "
                                       "that template '%2' is in.")
                                .arg(spelling, templateName));
    if (resolved == current)
        throw Exception(SyntaxError,
                        QStringLiteral("The relative path '%1' was translated to template name "
                                       "'%2', the same template in which the tag appears.")
                                .arg(spelling, templateName));
    return resolved;
}

QString resolveRelativeLiteral(const QString &argument, const Parser *p)
{
    if (!isQuotedLiteral(argument))
        return argument;
    const QChar quote = argument.front();
    const QString name = argument.mid(1, argument.size() - 2);
    // Without a TemplateImpl parent the template name is empty, so a relative name resolves
    // against the top.
    const auto *compiled = qobject_cast<const TemplateImpl *>(p->parent());
    const QString templateName = compiled ? compiled->objectName() : QString();
    return quote + relativeTemplateName(name, argument, templateName) + quote;
}
