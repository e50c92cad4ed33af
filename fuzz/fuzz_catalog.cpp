// SPDX-License-Identifier: MIT
// Gives arbitrary bytes to the localizer as a translation catalog (.qm file)
// and translates the texts of the fuzzer's own catalog, from which the seeds
// come, in each of its contexts, also as plurals. A file that fails
// the check is skipped; one that passes must translate without reading
// outside its data.

#include "fixture.h"

#include <torvo/qtlocalizer.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>

#include <cstdlib>

namespace {

// The catalog "fuzz" of de_DE below this directory.
const QTemporaryDir &catalogDir()
{
    static const QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TorvoFuzz::initialize();
    if (!catalogDir().isValid() || !QDir(catalogDir().path()).mkdir(QStringLiteral("de_DE")))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(catalogDir().filePath(QStringLiteral("de_DE/fuzz.qm")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    Torvo::QtLocalizer localizer(QLocale(QStringLiteral("de_DE")));
    localizer.loadCatalog(catalogDir().path(), QStringLiteral("fuzz"));
    // The count, which picks the plural form by the catalog's rules, comes
    // from the size.
    const QVariantList count{int(size % 23) - 2};
    for (const char *text : TorvoFuzz::catalogTexts) {
        const QString source = QString::fromUtf8(text);
        for (const char *context : TorvoFuzz::catalogContexts) {
            const QString disambiguation = QString::fromUtf8(context);
            (void)localizer.localizeContextString(source, disambiguation, {});
            (void)localizer.localizePluralContextString(source, source, disambiguation, count);
        }
    }
    return 0;
}
