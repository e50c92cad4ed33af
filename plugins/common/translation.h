// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_TRANSLATION_H
#define TORVO_PLUGINSUPPORT_TRANSLATION_H

#include "tagarguments.h"

#include <torvo/token.h>

#include <QtCore/qlist.h>
#include <QtCore/qstringlist.h>

#include <functional>
#include <optional>
#include <utility>

/*
 * The grammar of the translation tags and the messages they look up, in
 * one place for the i18n tag library, which renders them, and for the
 * extraction of translatable strings, which must find the very same
 * messages without loading any library. Everything here works on the text
 * of tags and tokens; errors are thrown as Exception with SyntaxError (or
 * UnclosedBlockTagError), worded as the tags report them.
 */

namespace Torvo::PluginSupport {

/*
 * {% translate MESSAGE [context CONTEXT] [noop] [as NAME] %}, also named
 * trans, as written. The message and the context are expressions: string
 * literals or variables, with filters.
 */
struct TranslateTag
{
    QString message;
    QString context; ///< empty when there is none
    bool noop = false;
    QString asName; ///< empty when there is none
};

/// The tag from its words (smartSplit() of its content; its name first).
[[nodiscard]] TranslateTag parseTranslateTag(const QStringList &words);

/*
 * {% blocktranslate [with NAME=VALUE ...] [count NAME=VALUE] [context
 * CONTEXT] [trimmed] [asvar NAME] %}, also named blocktrans, as written.
 * Assignments may also take the form «VALUE as NAME [and ...]».
 */
struct BlockTranslateTag
{
    QString tagName;
    QList<Assignment> with;
    std::optional<Assignment> count;
    QString context; ///< empty when there is none
    bool trimmed = false;
    QString asName; ///< empty when there is none

    [[nodiscard]] QString endTag() const { return QStringLiteral("end") + tagName; }
};

[[nodiscard]] BlockTranslateTag parseBlockTranslateTag(const QStringList &words);

/// The text and variable tokens of a blocktranslate: the plural form,
/// after {% plural %}, only with count.
struct BlockTranslateBody
{
    QList<Token> singular;
    QList<Token> plural;
};

/*
 * Takes the body of a blocktranslate tag up to and including its end tag.
 * nextToken gives the tokens that follow the tag, and nothing at the end of
 * the template. A tag with count needs {% plural %} in its body, a tag
 * without must not have one; no other block tag may stand in it.
 */
[[nodiscard]] BlockTranslateBody
readBlockTranslateBody(const BlockTranslateTag &tag,
                       const std::function<std::optional<Token>()> &nextToken);

/*
 * The message of a blocktranslate as catalogs hold it: the text of the
 * body with each variable replaced by a place marker, %1, %2, ... in the
 * order in which the variables first appear (in the singular form, then in
 * the plural form), and the count variable by %n. With trimmed, white
 * space around line breaks becomes one space and the ends are trimmed.
 */
struct BlockMessage
{
    QString singular;
    QString plural; ///< empty without count
    QStringList variables; ///< the expression of each numbered marker, in order
};

/*
 * Throws when the body's own text holds something that translation would
 * read as a marker (%1, %L1, and with count %n), or when it has more
 * variables than markers can number.
 */
[[nodiscard]] BlockMessage blockMessage(const BlockTranslateTag &tag,
                                        const BlockTranslateBody &body);

/// The subject of a filter expression and the rest, the filters with their
/// bars: «"a|b"|upper» gives «"a|b"» and «|upper».
[[nodiscard]] std::pair<QString, QString> splitSubject(const QString &expression);

/// The text of a quoted string literal, escapes resolved; nothing for any
/// other subject.
[[nodiscard]] std::optional<QString> stringLiteral(const QString &subject);

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_TRANSLATION_H
