// SPDX-License-Identifier: MIT
#ifndef TORVO_OUTPUTLIMIT_P_H
#define TORVO_OUTPUTLIMIT_P_H

#include "values/threadlocal_p.h"

#include <torvo/exception.h>

#include <QtCore/qglobal.h>

QT_BEGIN_NAMESPACE
class QVariant;
QT_END_NAMESPACE

namespace Torvo {

class OutputStream;

// The limit of the render in progress on this thread, for the streams that
// its tags make and the values that it builds; 0 outside a limited render.
extern thread_local qsizetype t_renderOutputLimit TORVO_FAST_TLS;

/*
 * The one rule for values: no value built while a limited render runs is
 * longer than the render's output limit, counted in characters as the
 * output is. Throws the output-limit Exception when one of size characters
 * would be; nothing outside a limited render.
 */
void checkValueSize(qsizetype size);

/*
 * The same rule applied to a value already built, by whoever receives it
 * (the filter expression, for filters that did not check before they
 * built): a string counts its characters, a list its elements.
 */
void checkValue(const QVariant &value);

// The error of an allocation that failed while rendering (Qt reports one
// with std::bad_alloc): a render error of the same kind as a limit passed.
[[nodiscard]] Exception outOfMemoryError();

/*
 * The output limit of one render, for as long as the render runs: the
 * stream it writes into gets the limit (unless it has one already, as in a
 * nested render), and so does every stream made on this thread meanwhile.
 * A limit of 0 sets none.
 */
class OutputLimitScope
{
public:
    OutputLimitScope(OutputStream *stream, qsizetype limit);
    ~OutputLimitScope();

private:
    Q_DISABLE_COPY(OutputLimitScope)

    OutputStream *m_stream;
    qsizetype m_previousRenderLimit;
    bool m_setLimit;
};

} // namespace Torvo

#endif // TORVO_OUTPUTLIMIT_P_H
