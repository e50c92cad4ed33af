// SPDX-License-Identifier: MIT
#ifndef TORVO_TESTS_BRACKETSTREAM_H
#define TORVO_TESTS_BRACKETSTREAM_H

#include <torvo/outputstream.h>

#include <QtCore/qsharedpointer.h>

// A stream for another output format: it escapes by bracketing the text, to
// show which stream escaped it.
class BracketStream : public Torvo::OutputStream
{
public:
    using Torvo::OutputStream::OutputStream;
    using Torvo::OutputStream::escape;

    QString escape(const QString &input) const override
    {
        return QLatin1Char('[') + input + QLatin1Char(']');
    }
    QSharedPointer<Torvo::OutputStream> clone(QTextStream *stream) const override
    {
        return QSharedPointer<Torvo::OutputStream>(new BracketStream(stream));
    }
};

#endif // TORVO_TESTS_BRACKETSTREAM_H
