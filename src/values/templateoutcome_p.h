// SPDX-License-Identifier: MIT
#ifndef TORVO_TEMPLATEOUTCOME_P_H
#define TORVO_TEMPLATEOUTCOME_P_H

#include <torvo/exception.h>

#include <QtCore/qstring.h>

namespace Torvo {

/*
 * How one compile or render of a template ended: NoError and an empty
 * message on success, else the code and message of the error that stopped
 * it. It is kept and copied as a whole, so that the parts read together
 * always describe the same operation: a template keeps the outcome of its
 * last compile or render, a context the outcome of the last render made
 * with it.
 */
struct TemplateOutcome
{
    TemplateOutcome() = default;
    TemplateOutcome(Error code, const QString &message)
        : code(code)
        , message(message)
    {
    }
    explicit TemplateOutcome(const Exception &e)
        : TemplateOutcome(e.errorCode(), e.message())
    {
    }

    Error code = NoError;
    QString message;
};

} // namespace Torvo

#endif // TORVO_TEMPLATEOUTCOME_P_H
