// SPDX-License-Identifier: MIT
#include <torvo/tokenizer.h>

#include "pipeline/lexer_p.h"

namespace Torvo {

// Maps the public trimming choice to the lexer's mode; Trimming::None, and any value the switch
// does not name, falls through to NoSmartTrim.
Lexer::TrimMode Lexer::trimMode(Trimming trimming)
{
    switch (trimming) {
    case Trimming::SmartTrim:
        return SmartTrim;
    case Trimming::TrimBlocks:
        return TrimBlocks;
    case Trimming::None:
        break;
    }
    return NoSmartTrim;
}

// Tokenizes with a lexer made for this one call.
QList<Token> tokenize(const QString &templateText, Trimming trimming)
{
    return Lexer(templateText).tokenize(Lexer::trimMode(trimming));
}

} // namespace Torvo
