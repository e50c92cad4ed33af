// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as the tool's YAML context file; a failure must name
// a position inside the text (or just past its end) and a reason.

#include "fixture.h"

#include "yamlcontext.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TorvoFuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray yaml(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariantHash variables;
    TorvoTool::JsonError error;
    if (TorvoTool::parseYamlContext(yaml, &variables, &error))
        return 0;
    if (error.line < 1 || error.column < 1 || error.message.isEmpty()
        || error.line > yaml.count('\n') + 2 || error.column > yaml.size() + 1)
        std::abort();
    return 0;
}
