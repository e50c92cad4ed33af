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
 */
struct Token
{
    int type = TextToken;
    int lineNumber = 0;
    QString content;
    int column = 0;
};

} // namespace Torvo

#endif // TORVO_TOKEN_H
