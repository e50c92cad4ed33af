// SPDX-License-Identifier: MIT
// Compiles and renders arbitrary template text with the standard libraries,
// the i18n library and a script library at hand. The first byte chooses
// auto-escaping (bit 0), smart trim (bit 1) and the German localizer with
// its catalog (bit 2); the rest is the template.

#include "fixture.h"

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/template.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TorvoFuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool autoescape = data[0] & 1;
    const bool smartTrim = data[0] & 2;
    const bool localized = data[0] & 4;
    Torvo::Engine *engine = TorvoFuzz::engine(smartTrim);
    engine->setOutputLimit(TorvoFuzz::OutputLimit);

    const Torvo::Template t
            = engine->newTemplate(TorvoFuzz::text(data + 1, size - 1), QStringLiteral("fuzz"));
    Torvo::Context context(TorvoFuzz::variables());
    context.setAutoEscape(autoescape);
    if (localized)
        context.setLocalizer(TorvoFuzz::localizer());
    const QString output = t->render(&context);
    return output.size() > TorvoFuzz::OutputLimit ? -1 : 0;
}
