// SPDX-License-Identifier: MIT
#include "catalogfiles.h"

#include "toolerror.h"

#include <torvo/qtlocalizer.h>

#include <QtCore/qfileinfo.h>
#include <QtCore/qtranslator.h>

namespace TorvoTool {

CatalogFiles::CatalogFiles() = default;

CatalogFiles::~CatalogFiles() = default;

void CatalogFiles::install(const QStringList &paths, Torvo::QtLocalizer &localizer)
{
    for (const QString &path : paths) {
        if (!QFileInfo(path).isFile())
            throw fileError(path, QStringLiteral("No such file"));
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(path))
            throw fileError(path, QStringLiteral("not a translation catalog (.qm file)"));
        localizer.installTranslator(translator.get(), localizer.currentLocale());
        m_translators.push_back(std::move(translator));
    }
}

} // namespace TorvoTool
