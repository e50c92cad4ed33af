// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_CATALOGFILES_H
#define TORVO_TOOL_CATALOGFILES_H

#include <QtCore/qsharedpointer.h>
#include <QtCore/qstringlist.h>

namespace Torvo {
class QtLocalizer;
} // namespace Torvo

namespace TorvoTool {

/*
 * A QtLocalizer for the locale, with the translation catalogs named on
 * the command line installed for it; a later file is asked before an
 * earlier one. The catalogs live as long as the localizer. A .qm file is
 * loaded as it is; a .ts file is compiled by Qt's lrelease first. Throws
 * ToolError for a file that does not load or fails the checks of
 * QtLocalizer::loadCatalogFile().
 */
[[nodiscard]] QSharedPointer<Torvo::QtLocalizer>
localizerWithCatalogs(const QString &locale, const QStringList &catalogPaths);

} // namespace TorvoTool

#endif // TORVO_TOOL_CATALOGFILES_H
