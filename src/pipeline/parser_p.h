// SPDX-License-Identifier: MIT
#ifndef TORVO_PARSER_P_H
#define TORVO_PARSER_P_H

namespace Torvo {

class Parser;

/*
 * Tells parser that its text tokens read the template text in place
 * (Lexer::setTextAsViews()), which its template keeps for as long as it
 * keeps nodes: text nodes read it in place too, while a text token handed
 * to a node factory (Parser::takeNextToken()) gets a copy of its own.
 */
void setTextTokensAreViews(Parser *parser);

} // namespace Torvo

#endif // TORVO_PARSER_P_H
