// SPDX-License-Identifier: MIT
#ifndef TORVO_INMEMORYTEMPLATELOADER_H
#define TORVO_INMEMORYTEMPLATELOADER_H

#include <torvo/abstracttemplateloader.h>
#include <torvo/torvo_export.h>

#include <memory>
#include <utility>

namespace Torvo {

class InMemoryTemplateLoaderPrivate;

/**
 * Serves template texts that the application hands over by name, with no
 * file behind them.
 *
 * \code
 * auto texts = QSharedPointer<Torvo::InMemoryTemplateLoader>::create();
 * texts->setTemplate(QStringLiteral("base.html"), QStringLiteral("<h1>{% block title %}{% endblock %}</h1>"));
 * texts->setTemplate(QStringLiteral("page.html"),
 *                    QStringLiteral("{% extends \"base.html\" %}{% block title %}Hi{% endblock %}"));
 * engine.addTemplateLoader(texts);
 * \endcode
 *
 * Every loadByName() parses the text anew (a CachingLoaderDecorator around
 * the loader parses each once); it has no media files. The origin of its
 * templates is their name behind a prefix that tells this loader from any
 * other (\c memory:2:page.html), so that a template of one loader may
 * extend the template of its name in another.
 *
 * Set the texts before the engine uses the loader: setTemplate() must not
 * run while other threads load from it. Its const functions may be called
 * from several threads at once.
 */
class TORVO_EXPORT InMemoryTemplateLoader : public AbstractTemplateLoader
{
public:
    /// A loader without any texts.
    InMemoryTemplateLoader();
    ~InMemoryTemplateLoader() override;

    /// The template compiled from the text stored under \p name.
    /// \throws Exception (SyntaxError) for a name that was never set.
    [[nodiscard]] Template loadByName(const QString &name, const Engine *engine) const override;
    /// Always two empty strings.
    [[nodiscard]] std::pair<QString, QString> getMediaUri(const QString &fileName) const override;
    /// Whether a text is stored under \p name.
    [[nodiscard]] bool canLoadTemplate(const QString &name) const override;

    /// Stores \p content under \p name, replacing an earlier text of that
    /// name; templates loaded before keep the text they were made from.
    void setTemplate(const QString &name, const QString &content);

private:
    Q_DISABLE_COPY(InMemoryTemplateLoader)
    Q_DECLARE_PRIVATE(InMemoryTemplateLoader)
    std::unique_ptr<InMemoryTemplateLoaderPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_INMEMORYTEMPLATELOADER_H
