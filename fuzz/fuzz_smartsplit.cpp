// SPDX-License-Identifier: MIT
// Splits arbitrary text as tag content is split. Joining the words must give
// back the text without its white space between words.

#include "fixture.h"

#include "nodes/smartsplit_p.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = TorvoFuzz::text(data, size);
    const QStringList words = Torvo::smartSplit(text);
    qsizetype from = 0;
    for (const QString &word : words) {
        if (word.isEmpty())
            std::abort();
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            std::abort();
        from = at + word.size();
    }
    return 0;
}
