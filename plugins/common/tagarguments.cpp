// SPDX-License-Identifier: MIT
#include "tagarguments.h"

#include <QtCore/qregularexpression.h>

namespace Torvo::PluginSupport {

QList<Assignment> takeAssignments(QStringList &words)
{
    static const QRegularExpression keyword(QStringLiteral("^(?:(\\w+)=)?(.+)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    QList<Assignment> assignments;
    if (words.isEmpty())
        return assignments;
    // The first word fixes the form: a "name=" prefix, as in "x=1", means keyword form; otherwise
    // the "as" form is tried.
    const bool keywordForm = !keyword.match(words.first()).captured(1).isEmpty();
    // True when at least three words remain and the second of them is "as".
    const auto asForm
            = [&words] { return words.size() >= 3 && words.at(1) == QLatin1String("as"); };
    if (!keywordForm && !asForm())
        return assignments;

    while (!words.isEmpty()) {
        if (keywordForm) {
            const QRegularExpressionMatch match = keyword.match(words.first());
            if (!match.hasMatch() || match.captured(1).isEmpty())
                return assignments;
            assignments.append({match.captured(1), match.captured(2)});
            words.removeFirst();
        } else {
            if (!asForm())
                return assignments;
            // From "value as name" the pair is stored name first, as in the keyword form.
            assignments.append({words.at(2), words.at(0)});
            words.remove(0, 3);
            // After a pair, only "and" may continue the list: "a as b and c as d" yields (b, a)
            // and (d, c).
            if (!words.isEmpty()) {
                if (words.first() != QLatin1String("and"))
                    return assignments;
                words.removeFirst();
            }
        }
    }
    return assignments;
}

} // namespace Torvo::PluginSupport
