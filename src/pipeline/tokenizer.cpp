// SPDX-License-Identifier: MIT
#include <torvo/tokenizer.h>

#include "pipeline/lexer_p.h"

namespace Torvo {

QList<Token> tokenize(const QString &templateText, Trimming trimming)
{
    switch (trimming) {
    case Trimming::SmartTrim:
        return Lexer(templateText).tokenize(Lexer::SmartTrim);
    case Trimming::TrimBlocks:
        return Lexer(templateText).tokenize(Lexer::TrimBlocks);
    case Trimming::None:
        break;
    }
    return Lexer(templateText).tokenize(Lexer::NoSmartTrim);
}

} // namespace Torvo
