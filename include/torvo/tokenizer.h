// SPDX-License-Identifier: MIT
#ifndef TORVO_TOKENIZER_H
#define TORVO_TOKENIZER_H

// smartSplit() was declared here first; its own header keeps working here.
#include <torvo/smartsplit.h>
#include <torvo/token.h>
#include <torvo/torvo_export.h>

#include <QtCore/qlist.h>
#include <QtCore/qstringlist.h>

/*
 * Template text read the way the engine reads it, for programs that look at
 * templates without compiling them (the extraction of translatable strings,
 * for instance): no tag library is needed.
 */

namespace Torvo {

/// How white space around constructs is trimmed as text is cut, as the
/// engine's settings choose.
enum class Trimming {
    None, ///< every character is kept
    SmartTrim, ///< as after Engine::setSmartTrimEnabled(true)
    TrimBlocks ///< as after Engine::setTrimBlocks(true), which takes precedence
};

/// The tokens of template text, cut as a template compiles them with the
/// trimming. Comments are dropped; lexing never fails.
TORVO_EXPORT QList<Token> tokenize(const QString &templateText,
                                   Trimming trimming = Trimming::None);

} // namespace Torvo

#endif // TORVO_TOKENIZER_H
