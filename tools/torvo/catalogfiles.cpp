// SPDX-License-Identifier: MIT
#include "catalogfiles.h"

#include "toolerror.h"

#include <torvo/qtlocalizer.h>

#include <QtCore/qtranslator.h>

#include <memory>
#include <vector>

namespace TorvoTool {

namespace {

using Translators = std::vector<std::unique_ptr<QTranslator>>;

Translators loadCatalogs(const QStringList &paths)
{
    Translators translators;
    for (const QString &path : paths) {
        QString error;
        std::unique_ptr<QTranslator> translator = Torvo::QtLocalizer::loadCatalogFile(path, &error);
        if (!translator)
            throw fileError(path, error);
        translators.push_back(std::move(translator));
    }
    return translators;
}

} // namespace

// The localizer does not own installed translators: its deleter takes them
// along after it.
QSharedPointer<Torvo::QtLocalizer> localizerWithCatalogs(const QString &locale,
                                                         const QStringList &catalogPaths)
{
    auto translators = std::make_shared<Translators>(loadCatalogs(catalogPaths));
    auto *localizer = new Torvo::QtLocalizer(QLocale(locale));
    for (const auto &translator : *translators)
        localizer->installTranslator(translator.get(), localizer->currentLocale());
    return QSharedPointer<Torvo::QtLocalizer>(
            localizer, [translators](Torvo::QtLocalizer *owned) mutable {
                delete owned;
                translators.reset();
            });
}

} // namespace TorvoTool
