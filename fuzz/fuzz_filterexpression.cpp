// SPDX-License-Identifier: MIT
// Parses arbitrary text as a filter expression with the standard filters and
// resolves it against the fixed context. The first byte chooses
// auto-escaping (bit 0); the rest is the expression.

#include "fixture.h"

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/exception.h>
#include <torvo/filterexpression.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/template.h>

#include <memory>

namespace {

Torvo::Parser *parser()
{
    static const auto owner = std::make_unique<Torvo::TemplateImpl>(TorvoFuzz::engine(false));
    static const auto parser = std::make_unique<Torvo::Parser>(QList<Torvo::Token>(), owner.get());
    return parser.get();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TorvoFuzz::initialize();
    parser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    Torvo::Context context(TorvoFuzz::variables());
    context.setAutoEscape(data[0] & 1);
    QString output;
    try {
        const Torvo::FilterExpression expression(TorvoFuzz::text(data + 1, size - 1), parser());
        Torvo::OutputStream stream(&output);
        stream.setOutputLimit(TorvoFuzz::OutputLimit);
        std::ignore = expression.resolve(&stream, &context);
        std::ignore = expression.isTrue(&context);
    } catch (const Torvo::Exception &) {
    }
    return output.size() > TorvoFuzz::OutputLimit ? -1 : 0;
}
