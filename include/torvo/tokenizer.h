// SPDX-License-Identifier: MIT
#ifndef TORVO_TOKENIZER_H
#define TORVO_TOKENIZER_H

// smartSplit() was declared here first; including this header still declares it.
#include <torvo/smartsplit.h>
#include <torvo/token.h>
#include <torvo/torvo_export.h>

#include <QtCore/qlist.h>
#include <QtCore/qstringlist.h>

/**
 * \file
 * Template text read the way the engine reads it, for programs that look at
 * templates without compiling them (the extraction of translatable strings,
 * for instance): no tag library is needed.
 *
 * \code
 * for (const Torvo::Token &token : Torvo::tokenize(text)) {
 *     if (token.type == Torvo::BlockToken
 *         && Torvo::Parser::tagName(token.content) == QLatin1String("translate"))
 *         ...
 * }
 * \endcode
 */

namespace Torvo {

/// How white space around constructs is trimmed as text is cut, as the
/// engine's settings choose.
enum class Trimming {
    None,      ///< Every character is kept.
    SmartTrim, ///< As after Engine::setSmartTrimEnabled(true).
    TrimBlocks ///< As after Engine::setTrimBlocks(true), which takes precedence.
};

/// The tokens of \p templateText, cut as a template compiles them with
/// \p trimming. Comments are dropped; lexing never fails.
TORVO_EXPORT QList<Token> tokenize(const QString &templateText,
                                   Trimming trimming = Trimming::None);

} // namespace Torvo

#endif // TORVO_TOKENIZER_H
