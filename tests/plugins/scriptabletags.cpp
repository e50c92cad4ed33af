// SPDX-License-Identifier: MIT
// A stand-in for the scriptable-tags library. Its "scripts" are text files
// with one definition per line:
//
//     tag <name> <text>        a tag that writes <text>
//     filter <name> <suffix>   a filter that appends <suffix>
//
// Asked with an empty name, as the parser asks every library it opens, it
// has nothing to offer.

#include <torvo/abstractnodefactory.h>
#include <torvo/filter.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/util.h>

#include <QtCore/qfile.h>

using namespace Torvo;

namespace {

class TextOutputNode : public Node
{
    Q_OBJECT
public:
    explicit TextOutputNode(const QString &text)
        : m_text(text)
    {
    }
    void render(OutputStream *stream, Context *) const override { *stream << m_text; }

private:
    QString m_text;
};

class TextOutputFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    explicit TextOutputFactory(const QString &text)
        : m_text(text)
    {
    }
    Node *getNode(const QString &, Parser *) const override { return new TextOutputNode(m_text); }

private:
    QString m_text;
};

class SuffixFilter : public Filter
{
public:
    explicit SuffixFilter(const QString &suffix)
        : m_suffix(suffix)
    {
    }
    QVariant apply(const QVariant &input, const QVariant &, bool) const override
    {
        return QString(getSafeString(input).nested() + m_suffix);
    }

private:
    QString m_suffix;
};

// The definitions of one kind in a script: name and text.
QList<std::pair<QString, QString>> definitions(const QString &path, const QString &kind)
{
    QList<std::pair<QString, QString>> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return found;
    while (!file.atEnd()) {
        const QStringList words = QString::fromUtf8(file.readLine()).trimmed().split(
                QLatin1Char(' '));
        if (words.size() >= 3 && words.at(0) == kind)
            found.append({words.at(1), words.mid(2).join(QLatin1Char(' '))});
    }
    return found;
}

} // namespace

class ScriptableTagsLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
    Q_INTERFACES(Torvo::TagLibraryInterface)
public:
    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &name) override
    {
        QHash<QString, AbstractNodeFactory *> factories;
        for (const auto &[tag, text] : definitions(name, QStringLiteral("tag")))
            factories.insert(tag, new TextOutputFactory(text));
        return factories;
    }

    QHash<QString, Filter *> filters(const QString &name) override
    {
        QHash<QString, Filter *> filters;
        for (const auto &[filter, suffix] : definitions(name, QStringLiteral("filter")))
            filters.insert(filter, new SuffixFilter(suffix));
        return filters;
    }
};

#include "scriptabletags.moc"
