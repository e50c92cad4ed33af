// SPDX-License-Identifier: MIT
#ifndef TORVO_TOOL_CATALOGFILES_H
#define TORVO_TOOL_CATALOGFILES_H

#include <QtCore/qstringlist.h>

#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QTranslator;
QT_END_NAMESPACE

namespace Torvo {
class QtLocalizer;
} // namespace Torvo

namespace TorvoTool {

/*
 * Translation catalogs (.qm files) named on the command line, installed
 * into a localizer for its current locale; a later file is asked before an
 * earlier one. The localizer does not own them: they live as long as this
 * object.
 */
class CatalogFiles
{
public:
    CatalogFiles();
    ~CatalogFiles();

    /// Loads each file; throws ToolError for one that does not load.
    void install(const QStringList &paths, Torvo::QtLocalizer &localizer);

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

} // namespace TorvoTool

#endif // TORVO_TOOL_CATALOGFILES_H
