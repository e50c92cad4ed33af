// SPDX-License-Identifier: MIT
#include <torvo/tokenizer.h>

#include "pipeline/lexer_p.h"

namespace Torvo {

QList<Token> tokenize(const QString &templateText, bool smartTrim)
{
    return Lexer(templateText).tokenize(smartTrim ? Lexer::SmartTrim : Lexer::NoSmartTrim);
}

} // namespace Torvo
