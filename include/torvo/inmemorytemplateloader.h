// SPDX-License-Identifier: MIT
#ifndef TORVO_INMEMORYTEMPLATELOADER_H
#define TORVO_INMEMORYTEMPLATELOADER_H

#include <torvo/abstracttemplateloader.h>
#include <torvo/torvo_export.h>

#include <memory>
#include <utility>

namespace Torvo {

class InMemoryTemplateLoaderPrivate;

/*
 * Serves template texts that the application hands over by name, with no
 * file behind them. Every loadByName() parses the text anew; it has no
 * media files. The origin of its templates is their name behind a prefix
 * that tells this loader from any other ("memory:2:page.html"), so that a
 * template of one loader may extend the template of its name in another.
 */
class TORVO_EXPORT InMemoryTemplateLoader : public AbstractTemplateLoader
{
public:
    InMemoryTemplateLoader();
    ~InMemoryTemplateLoader() override;

    /// The template compiled from the text stored under name; throws
    /// Exception (SyntaxError) for a name that was never set.
    [[nodiscard]] Template loadByName(const QString &name, const Engine *engine) const override;
    /// Always two empty strings.
    [[nodiscard]] std::pair<QString, QString> getMediaUri(const QString &fileName) const override;
    [[nodiscard]] bool canLoadTemplate(const QString &name) const override;

    /// Stores text under name, replacing an earlier text of that name.
    void setTemplate(const QString &name, const QString &content);

private:
    Q_DISABLE_COPY(InMemoryTemplateLoader)
    Q_DECLARE_PRIVATE(InMemoryTemplateLoader)
    std::unique_ptr<InMemoryTemplateLoaderPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_INMEMORYTEMPLATELOADER_H
