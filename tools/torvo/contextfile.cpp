// SPDX-License-Identifier: MIT
#include "contextfile.h"

#include "jsoncontext.h"
#include "toolerror.h"
#include "yamlcontext.h"

namespace TorvoTool {

namespace {

bool isYamlFile(const QString &name)
{
    return name.endsWith(QLatin1String(".yaml"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".yml"), Qt::CaseInsensitive);
}

} // namespace

QVariantHash readContextFile(const QString &name, const QByteArray &data)
{
    QVariantHash variables;
    JsonError error;
    const bool parsed = isYamlFile(name) ? parseYamlContext(data, &variables, &error)
                                         : parseJsonContext(data, &variables, &error);
    if (!parsed)
        throw ToolError{UsageFailed, QStringLiteral("%1:%2:%3: %4")
                                             .arg(name, QString::number(error.line),
                                                  QString::number(error.column), error.message)};
    return variables;
}

} // namespace TorvoTool
