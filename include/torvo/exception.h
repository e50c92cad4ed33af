// SPDX-License-Identifier: MIT
#ifndef TORVO_EXCEPTION_H
#define TORVO_EXCEPTION_H

#include <torvo/torvo_export.h>

#include <QtCore/qstring.h>

namespace Torvo {

/// What went wrong while a template was compiled, loaded or rendered.
enum Error {
    NoError,
    EmptyVariableError,
    EmptyBlockTagError,
    InvalidBlockTagError,
    UnclosedBlockTagError,
    UnknownFilterError,
    SyntaxError,
    UndefinedVariableError ///< a strict template names a variable the context lacks
};

/*
 * The one exception type of the library: an error code and a finished
 * message. Parsing, expressions, library loading, template loaders and tag
 * libraries throw it; a template catches it where it is compiled or rendered
 * and turns it into its error state.
 */
class TORVO_EXPORT Exception
{
public:
    Exception(Error errorCode, const QString &message);
    virtual ~Exception();

    [[nodiscard]] Error errorCode() const { return m_errorCode; }
    [[nodiscard]] QString message() const { return m_message; }

private:
    Error m_errorCode;
    QString m_message;
};

} // namespace Torvo

#endif // TORVO_EXCEPTION_H
