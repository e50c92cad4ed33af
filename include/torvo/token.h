// SPDX-License-Identifier: MIT
#ifndef TORVO_TOKEN_H
#define TORVO_TOKEN_H

#include <torvo/torvo_export.h>

#include <QtCore/qstring.h>

/**
 * \file
 * The tokens that template text is cut into before it is parsed.
 */

namespace Torvo {

/// The kinds of token the lexer cuts template text into (Token::type).
enum TokenType {
    TextToken,     ///< Literal text, possibly empty.
    VariableToken, ///< A variable, `{{ ... }}`.
    BlockToken,    ///< A block tag, `{% ... %}`.
    CommentToken   ///< A comment, `{# ... #}`; never produced, the lexer drops comments.
};

/**
 * One piece of template text as the lexer cut it (tokenize()).
 *
 * A plain value: the parser reads it, node factories take and put back
 * tokens through the Parser, and the library exports no code for it.
 */
struct Token
{
    /// A TokenType.
    int type = TextToken;
    /// 0-based: the newlines counted before the token was cut, which is the
    /// line where a text token ends and where a variable or tag stands.
    int lineNumber = 0;
    /// For text the raw text; for variables and tags the text between the
    /// two-character delimiters, trimmed.
    QString content;
    /// 0-based, in UTF-16 units from the start of line #lineNumber: for a
    /// variable or tag the column of its opening `{{` or `{%`; for text
    /// where it starts on that line, 0 when it began on an earlier one.
    int column = 0;
    /// Where the token stands in the template text: the index of its first
    /// UTF-16 unit, the opening delimiter for variables and tags; -1 for a
    /// token that was not cut from a text.
    qsizetype position = -1;
    /// How many UTF-16 units of the template text the token spans,
    /// delimiters included; for text the units its content was taken from.
    qsizetype length = 0;
};

} // namespace Torvo

// A list of tokens grows by moving its memory, not token by token.
Q_DECLARE_TYPEINFO(Torvo::Token, Q_RELOCATABLE_TYPE);

#endif // TORVO_TOKEN_H
