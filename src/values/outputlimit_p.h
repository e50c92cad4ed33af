// SPDX-License-Identifier: MIT
#ifndef TORVO_OUTPUTLIMIT_P_H
#define TORVO_OUTPUTLIMIT_P_H

#include <QtCore/qglobal.h>

namespace Torvo {

class OutputStream;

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
