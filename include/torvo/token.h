// SPDX-License-Identifier: MIT
#ifndef TORVO_TOKEN_H
#define TORVO_TOKEN_H

#include <torvo/torvo_export.h>

#include <QtCore/qstring.h>

namespace Torvo {

/// The kinds of token the lexer cuts template text into.
enum TokenType {
    TextToken,     ///< literal text, possibly empty
    VariableToken, ///< {{ ... }}
    BlockToken,    ///< {% ... %}
    CommentToken   ///< {# ... #}; never produced, the lexer drops comments
};

/*
 * One piece of template text as the lexer cut it. A plain value: the parser
 * reads it and the library exports no code for it.
 *
 * type        a TokenType
 * lineNumber  0-based: the newlines counted before the token was cut, which
 *             is the line where a text token ends and where a variable or
 *             tag stands
 * content     for text the raw text; for variables and tags the text between
 *             the two-character delimiters, trimmed
 * column      0-based, in UTF-16 units from the start of line lineNumber:
 *             for a variable or tag the column of its opening "{{" or "{%";
 *             for text where it starts on that line, 0 when it began on an
 *             earlier one
 * position    where the token stands in the template text: the index of its
 *             first UTF-16 unit, the opening delimiter for variables and
 *             tags; -1 for a token that was not cut from a text
 * length      how many units of the template text it spans, delimiters
 *             included; for text the units its content was taken from
 */
struct Token
{
    int type = TextToken;
    int lineNumber = 0;
    QString content;
    int column = 0;
    qsizetype position = -1;
    qsizetype length = 0;
};

} // namespace Torvo

// A list of tokens grows by moving its memory, not token by token.
Q_DECLARE_TYPEINFO(Torvo::Token, Q_RELOCATABLE_TYPE);

#endif // TORVO_TOKEN_H
