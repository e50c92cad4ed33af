// SPDX-License-Identifier: MIT
#ifndef TORVO_ERRORSTATE_P_H
#define TORVO_ERRORSTATE_P_H

#include <torvo/exception.h>
#include <torvo/sourcelocation.h>

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

namespace Torvo {

/*
 * How one compile or render of a template ended: NoError and nothing else
 * on success, else the error that stopped it. The trace leads from the
 * failing construct to the template. It is kept, copied and replaced as a
 * whole, so that the parts read together always describe the same
 * operation: a template keeps the state of its last compile or render, a
 * context that of the last render made with it.
 */
struct ErrorState
{
    Error code = NoError;
    QString message;
    QString description;
    QList<SourceLocation> trace;
};

} // namespace Torvo

#endif // TORVO_ERRORSTATE_P_H
