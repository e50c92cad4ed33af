// SPDX-License-Identifier: MIT
#include "text.h"

namespace Torvo::PluginSupport {

QStringList characters(const QString &text)
{
    QStringList list;
    list.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is taken as one two-unit item; a lone or reversed
        // surrogate stays an item of its own, so a text ending in a high surrogate keeps it.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size()
                        && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        list.append(text.mid(i, length));
        // With the loop's own ++i, i moves past the whole item.
        i += length - 1;
    }
    return list;
}

} // namespace Torvo::PluginSupport
