// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as the tool's JSON context file; a failure must point
// at a position inside the text (or just past its end).

#include "fixture.h"

#include "jsoncontext.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TorvoFuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariantHash variables;
    TorvoTool::JsonError error;
    if (TorvoTool::parseJsonContext(json, &variables, &error))
        return 0;
    if (error.line < 1 || error.column < 1 || error.message.isEmpty()
        || error.line > json.count('\n') + 1 || error.column > json.size() + 1)
        std::abort();
    return 0;
}
