// SPDX-License-Identifier: MIT
// The loader tags: extends, block and include, through an engine that loads
// the real torvo_loadertags plugin and the test tags (wrap, fail, ifset,
// repeat) beside it. The template tables run through both an in-memory
// loader and a file-system loader over the same texts written to files.

#include "testengine.h"

#include <torvo/cachingloaderdecorator.h>
#include <torvo/filesystemtemplateloader.h>
#include <torvo/inmemorytemplateloader.h>
#include <torvo/outputstream.h>
#include <torvo/rendercontext.h>

#include <QtTest/QtTest>

#include <memory>
#include <tuple>

using namespace Torvo;

using Templates = QHash<QString, QString>;

namespace {

// An in-memory loader that counts the templates it makes.
class CountingLoader : public InMemoryTemplateLoader
{
public:
    // Counts every call before handing the name to the in-memory base, so the count includes
    // failed lookups. The method is const, which is why the counter it bumps is mutable.
    Template loadByName(const QString &name, const Engine *engine) const override
    {
        ++loads;
        return InMemoryTemplateLoader::loadByName(name, engine);
    }

    // Mutable so the const loadByName can raise it. templatesLoadedOncePerRender sets it back to
    // zero after loading the page itself, so only the loads made during renders are counted.
    mutable int loads = 0;
};

// A list of n nodes «0», «1», ... linked through «next».
QVariantHash linkedList(int n)
{
    // Built from the tail forward, each new node wrapping the one made before it. For n = 3: i = 2
    // gives {name:2}, i = 1 gives {name:1, next:{name:2}}, and i = 0 gives the head {name:0,
    // next:…}. When n is zero or negative the loop never runs and an empty hash is returned.
    QVariantHash node;
    for (int i = n - 1; i >= 0; --i) {
        QVariantHash previous{{QStringLiteral("name"), i}};
        // The first node made, the tail, is made while node is still empty, so it gets no «next»
        // key. That missing key is what makes «ifset node.next» in the list template stop
        // recursing.
        if (!node.isEmpty())
            previous.insert(QStringLiteral("next"), node);
        // QVariantHash has value semantics, so node now holds this level's hash with the earlier
        // chain nested inside it.
        node = previous;
    }
    return node;
}

// The template «list» writes a linked list by including itself for the rest.
const Templates listTemplates{
        {QStringLiteral("list"),
         QStringLiteral("{{ node.name }}{% ifset node.next %},"
                        "{% include \"list\" with node=node.next %}{% endifset %}")}};

/*
 * Django's own test trees for extending a template of one's own name
 * (recursive_templates), with the outputs Django 3.2 gives for them.
 */
const Templates recursiveTemplates{
        {QStringLiteral("fs/one.html"),
         QStringLiteral("{% extends \"two.html\" %}{% block content %}{{ block.super }} one{% endblock %}")},
        {QStringLiteral("fs/two.html"),
         QStringLiteral("{% extends \"three.html\" %}{% block content %}{{ block.super }} two{% endblock %}")},
        {QStringLiteral("fs/three.html"), QStringLiteral("{% block content %}three{% endblock %}")},
        {QStringLiteral("fs/recursive.html"),
         QStringLiteral("{% extends \"recursive.html\" %}"
                        "{% block content %}{{ block.super }} fs/recursive{% endblock %}")},
        {QStringLiteral("fs/other-recursive.html"), QStringLiteral("{% extends \"recursive.html\" %}")},
        {QStringLiteral("fs/self.html"), QStringLiteral("{% extends \"self.html\" %}")},
        {QStringLiteral("fs/extend-missing.html"), QStringLiteral("{% extends \"missing.html\" %}")},
        {QStringLiteral("fs2/recursive.html"),
         QStringLiteral("{% extends \"recursive.html\" %}"
                        "{% block content %}{{ block.super }} fs2/recursive{% endblock %}")},
        {QStringLiteral("fs3/recursive.html"), QStringLiteral("{% block content %}fs3/recursive{% endblock %}")}};

/*
 * Django's test tree for relative names (relative_templates), with the
 * outputs Django 3.2 gives for it.
 */
const Templates relativeTemplates{
        {QStringLiteral("one.html"),
         QStringLiteral("{% extends \"./three.html\" %}{% block content %}{{ block.super }} one{% endblock %}")},
        {QStringLiteral("one_var.html"),
         QStringLiteral("{% extends tmpl %}{% block content %}{{ block.super }} one_var{% endblock %}")},
        {QStringLiteral("two.html"),
         QStringLiteral("{% extends \"./one.html\" %}{% block content %}{{ block.super }} two{% endblock %}")},
        {QStringLiteral("three.html"), QStringLiteral("{% block content %}three{% endblock %}")},
        {QStringLiteral("error_extends.html"), QStringLiteral("{% extends \"./../two.html\" %}")},
        {QStringLiteral("error_include.html"), QStringLiteral("{% include \"./../three.html\" %}")},
        {QStringLiteral("dir1/one.html"),
         QStringLiteral("{% extends \"./../one.html\" %}{% block content %}{{ block.super }} dir1 one{% endblock %}")},
        {QStringLiteral("dir1/one1.html"),
         QStringLiteral("{% extends './../one.html' %}{% block content %}{{ block.super }} dir1 one{% endblock %}")},
        {QStringLiteral("dir1/one2.html"),
         QStringLiteral("{% extends '../one.html' %}{% block content %}{{ block.super }} dir1 one{% endblock %}")},
        {QStringLiteral("dir1/one3.html"),
         QStringLiteral("{% extends \"../one.html\" %}{% block content %}{{ block.super }} dir1 one{% endblock %}")},
        {QStringLiteral("dir1/two.html"),
         QStringLiteral("{% extends \"./dir2/one.html\" %}{% block content %}{{ block.super }} dir1 two{% endblock %}")},
        {QStringLiteral("dir1/three.html"),
         QStringLiteral("{% extends \"../three.html\" %}{% block content %}{{ block.super }} dir1 three{% endblock %}")},
        {QStringLiteral("dir1/looped.html"), QStringLiteral("{% extends \"./dir2/../looped.html\" %}")},
        {QStringLiteral("dir1/dir2/one.html"),
         QStringLiteral("{% extends \"./../../two.html\" %}{% block content %}{{ block.super }} dir2 one{% endblock %}")},
        {QStringLiteral("dir1/dir2/inc1.html"), QStringLiteral("{% include \"./../../three.html\" %}")},
        {QStringLiteral("dir1/dir2/inc2.html"), QStringLiteral("{% include \"./include_content.html\" %}")},
        {QStringLiteral("dir1/dir2/inc3.html"), QStringLiteral("{% include tmpl %}")},
        {QStringLiteral("dir1/dir2/include_content.html"), QStringLiteral("dir2 include")},
        // Not Django's: the names that the two errors and the cache show.
        {QStringLiteral("app/list.html"),
         QStringLiteral("{% extends \"./layout.html\" %}{% block body %}"
                        "{% include \"../snippets/item.html\" %}{% endblock %}")},
        {QStringLiteral("app/layout.html"), QStringLiteral("[{% block body %}{% endblock %}]")},
        {QStringLiteral("snippets/item.html"), QStringLiteral("item")},
        {QStringLiteral("app/x.html"), QStringLiteral("{% include \"../../x.html\" %}")},
        {QStringLiteral("app/missing.html"), QStringLiteral("{% include '../nowhere/x.html' %}")},
        {QStringLiteral("app/var.html"), QStringLiteral("{% extends parent %}")},
        {QStringLiteral("layout.html"), QStringLiteral("top")}};

} // namespace

// QtTest calls init before each test function and cleanup after it. It fills each function's rows
// from the matching _data slot.
class tst_LoaderTags : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void render_data();
    void render();
    void renderErrors_data();
    void renderErrors();
    void compileErrors_data();
    void compileErrors();
    void recursiveInclude_data();
    void recursiveInclude();
    void nestingWithoutRenderLevel();
    void deepTagsInNestedTemplates_data();
    void deepTagsInNestedTemplates();
    void onlyKeepsContextSettings();
    void templatesLoadedOncePerRender();
    void renderAgainAfterError();
    void cachedTemplateWithRenderError();
    void descriptionOfIncludedError();
    void templateTrees_data();
    void templateTrees();
    void relativeNamesResolved();

private:
    // An engine with the loader tags and the test tags, loading from loader.
    std::unique_ptr<Engine> engineWith(const QSharedPointer<AbstractTemplateLoader> &loader);
    // A loader of the kind named («memory», «files») serving the templates.
    QSharedPointer<AbstractTemplateLoader> loaderFor(const QString &kind, const Templates &templates);
    void quietErrors();

    // Holds the files written for the «files» loader kind. Each call of loaderFor with that kind
    // replaces it, and the QTemporaryDir that was replaced is removed. templateTrees reads it
    // right after such a call to build the paths of its subdirectories.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Every row of a template table runs with each kind of loader.
const char *const loaderKinds[] = {"memory", "files"};

void tst_LoaderTags::init()
{
    // The pattern "." matches any message, so any warning fails the running test. A test that
    // provokes compile or render errors on purpose must call quietErrors first.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

void tst_LoaderTags::cleanup()
{
    // Drops the rules that quietErrors set, so warnings from the next test function reach
    // failOnWarning again.
    QLoggingCategory::setFilterRules(QString());
}

// Each call builds a fresh engine that is owned by the caller. It registers the loader-tag plugin
// and the test-tag plugin through useTestLibraries and adds the build's plugin directory.
std::unique_ptr<Engine>
tst_LoaderTags::engineWith(const QSharedPointer<AbstractTemplateLoader> &loader)
{
    auto engine = std::make_unique<Engine>();
    useTestLibraries(*engine, {QStringLiteral("torvo_loadertags"), QStringLiteral("torvo_testtags")});
    // TORVO_PLUGIN_PATH has to be defined as a string by the build, or this line does not compile.
    engine->addPluginPath(QStringLiteral(TORVO_PLUGIN_PATH));
    // The given loader becomes the engine's first. templateTrees adds its other loaders after this
    // one, and they are asked in that order.
    engine->addTemplateLoader(loader);
    return engine;
}

// Only the exact kind «memory» gives an in-memory loader; any other kind string writes the
// templates to disk.
QSharedPointer<AbstractTemplateLoader> tst_LoaderTags::loaderFor(const QString &kind,
                                                                 const Templates &templates)
{
    if (kind == QLatin1String("memory")) {
        auto loader = QSharedPointer<InMemoryTemplateLoader>::create();
        for (auto it = templates.cbegin(); it != templates.cend(); ++it)
            loader->setTemplate(it.key(), it.value());
        return loader;
    }
    // A new temporary directory for each call. The one it replaces is removed, so a file loader
    // from an earlier call would point at files that no longer exist.
    m_dir = std::make_unique<QTemporaryDir>();
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        const QString path = m_dir->filePath(it.key());
        // Keys such as «dir1/dir2/one.html» become nested files, so the parent directories have to
        // exist before the file can be opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed open or write aborts the whole test run. The QFile closes at the end of each
        // iteration, so every file is complete before the loader reads it.
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value().toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(path));
    }
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create();
    // The loader searches the temporary directory's root. templateTrees later swaps this for
    // chosen subdirectories.
    loader->setTemplateDirs({m_dir->path()});
    return loader;
}

// Failed compiles and renders each log a warning; the tests that cause them
// read the error from the template instead.
void tst_LoaderTags::quietErrors()
{
    // Turns off warnings of the «vx.torvo» category, which the engine logs for each failed compile
    // or render. The setting lasts until cleanup resets it.
    QLoggingCategory::setFilterRules(QStringLiteral("vx.torvo.warning=false"));
}

// Each row names a loader kind, the templates to serve, the context variables and the exact
// expected output. Row names read "<kind>, <case>".
void tst_LoaderTags::render_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<Templates>("templates");
    QTest::addColumn<QVariantHash>("context");
    QTest::addColumn<QString>("output");

    // Every case below is added once per loader kind, so each template text runs both from memory
    // and from files.
    for (const char *kind : loaderKinds) {
        const QString loader = QString::fromLatin1(kind);
        const QString page = QStringLiteral("page");
        const QString base = QStringLiteral("base");
        const QString inc = QStringLiteral("inc");
        // The default text of block x is «b», so whatever stands inside the brackets of an output
        // shows which template's block x rendered.
        const QString baseText = QStringLiteral("B[{% block x %}b{% endblock %}]");

        // Inheritance.
        QTest::addRow("%s, extends a literal", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}P{% endblock %}")},
                             {base, baseText}}
                << QVariantHash() << "B[P]";
        // The parent's name is read from the context at render, here «base».
        QTest::addRow("%s, extends a variable", kind) << loader
                << Templates{{page, QStringLiteral("{% extends parent %}{% block x %}P{% endblock %}")},
                             {base, baseText}}
                << QVariantHash{{QStringLiteral("parent"), base}} << "B[P]";
        // The filter turns «base» into «BASE», the only key that holds baseText. Page defines no
        // block, so the default «b» renders.
        QTest::addRow("%s, extends through a filter", kind) << loader
                << Templates{{page, QStringLiteral("{% extends parent|upper %}")},
                             {QStringLiteral("BASE"), baseText}}
                << QVariantHash{{QStringLiteral("parent"), base}} << "B[b]";
        // Text before the tag is written; what stands outside blocks after it is not.
        QTest::addRow("%s, text around extends", kind) << loader
                << Templates{{page, QStringLiteral("pre {% extends \"base\" %}out{% block x %}P"
                                                   "{% endblock %}out{{ v }}")},
                             {base, baseText}}
                << QVariantHash{{QStringLiteral("v"), 1}} << "pre B[P]";
        // With no block of the same name in the child, the parent's own block text renders.
        QTest::addRow("%s, block not replaced", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}")}, {base, baseText}}
                << QVariantHash() << "B[b]";
        // Page's block.super renders mid's x, and mid's block.super renders base's «b», giving
        // P(M(b)). Block y appears only in mid and replaces base's «by» with «my».
        QTest::addRow("%s, three levels with super", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"mid\" %}"
                                                   "{% block x %}P({{ block.super }}){% endblock %}")},
                             {QStringLiteral("mid"),
                              QStringLiteral("{% extends \"base\" %}{% block x %}M({{ block.super }})"
                                             "{% endblock %}{% block y %}my{% endblock %}")},
                             {base, QStringLiteral("B[{% block x %}b{% endblock %}|{% block y %}by"
                                                   "{% endblock %}]")}}
                << QVariantHash() << "B[P(M(b))|my]";
        // Mid defines no block x, so block.super in page reaches straight to base's «b».
        QTest::addRow("%s, super skips a level without the block", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"mid\" %}"
                                                   "{% block x %}P({{ block.super }}){% endblock %}")},
                             {QStringLiteral("mid"), QStringLiteral("{% extends \"base\" %}")},
                             {base, baseText}}
                << QVariantHash() << "B[P(b)]";
        // Base is the end of the chain, so its own block.super renders as empty: page's block
        // gives «<» + «» + «>» + «p». The row for a template that extends nothing shows the
        // different case where no chain exists at all.
        QTest::addRow("%s, super of the base-most block", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}"
                                                   "{{ block.super }}p{% endblock %}")},
                             {base, QStringLiteral("{% block x %}<{{ block.super }}>{% endblock %}")}}
                << QVariantHash() << "<>p";
        // Each block.super renders the parent's block once more, so «b» appears twice.
        QTest::addRow("%s, super used twice", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}"
                                                   "{{ block.super }}{{ block.super }}{% endblock %}")},
                             {base, baseText}}
                << QVariantHash() << "B[bb]";
        // block.super renders with the variables of the place that asks for it.
        QTest::addRow("%s, super in a loop", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}"
                                                   "{% repeat 3 %}{{ block.super }}{% endrepeat %}"
                                                   "{% endblock %}")},
                             {base, QStringLiteral("{% block x %}<{{ i }}>{% endblock %}")}}
                << QVariantHash() << "<0><1><2>";
        // The parent's block text is escaped once, and super's output is safe.
        QTest::addRow("%s, super is not escaped again", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}"
                                                   "{{ block.super }}{{ v }}{% endblock %}")},
                             {base, QStringLiteral("{% block x %}{{ v }}{% endblock %}")}}
                << QVariantHash{{QStringLiteral("v"), QStringLiteral("<&>")}}
                << "&lt;&amp;&gt;&lt;&amp;&gt;";
        // block.name gives the name of the block being rendered, here «x».
        QTest::addRow("%s, block name", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}"
                                                   "{{ block.name }}{% endblock %}")},
                             {base, baseText}}
                << QVariantHash() << "B[x]";
        // A block renders its own text when nothing extends, and the closing tag may repeat the
        // block's name.
        QTest::addRow("%s, block of a template rendered alone", kind) << loader
                << Templates{{page, QStringLiteral("{% block x %}[{{ block.name }}]"
                                                   "{% endblock x %}")}}
                << QVariantHash() << "[x]";
        // Where no chain renders, in a template included in a block, block.super is empty.
        QTest::addRow("%s, super asked for in an included template", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}"
                                                   "({% include \"inc\" %}){% endblock %}")},
                             {base, QStringLiteral("{% block x %}b{% endblock %}")},
                             {inc, QStringLiteral("[{{ block.name }}{{ block.super }}]")}}
                << QVariantHash() << "([x])";
        // Once the block has ended, block.name renders nothing.
        QTest::addRow("%s, block variable ends with the block", kind) << loader
                << Templates{{page, QStringLiteral("{% block x %}{% endblock %}{{ block.name }}")}}
                << QVariantHash() << "";
        // Page's x sits inside mid's block o. Mid's o replaces base's o, so base's brackets never
        // render. Page's super is mid's «m», giving «(pm)».
        QTest::addRow("%s, nested blocks", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"mid\" %}{% block x %}p"
                                                   "{{ block.super }}{% endblock %}")},
                             {QStringLiteral("mid"),
                              QStringLiteral("{% extends \"base\" %}{% block o %}({% block x %}m"
                                             "{% endblock %}){% endblock %}")},
                             {base, QStringLiteral("{% block o %}[{% block x %}b{% endblock %}]"
                                                   "{% endblock %}")}}
                << QVariantHash() << "(pm)";
        // The test tag wrap writes brackets around its content. Page's wrap stands outside any
        // block and is dropped, while base's wrap renders and holds page's block x, so blocks are
        // found inside other tags.
        QTest::addRow("%s, blocks inside other tags", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% wrap %}"
                                                   "{% block x %}P{% endblock %}{% endwrap %}")},
                             {base, QStringLiteral("{% wrap %}{% block x %}b{% endblock %}{% endwrap %}")}}
                << QVariantHash() << "[P]";

        // Inclusion.
        QTest::addRow("%s, include a literal", kind) << loader
                << Templates{{page, QStringLiteral("a{% include \"inc\" %}c")}, {inc, QStringLiteral("b")}}
                << QVariantHash() << "abc";
        // The name comes from the context and is resolved at render.
        QTest::addRow("%s, include a variable", kind) << loader
                << Templates{{page, QStringLiteral("a{% include name %}c")}, {inc, QStringLiteral("b")}}
                << QVariantHash{{QStringLiteral("name"), inc}} << "abc";
        // With no options, the included template reads the including template's variables.
        QTest::addRow("%s, include sees the context", kind) << loader
                << Templates{{page, QStringLiteral("{% include \"inc\" %}")},
                             {inc, QStringLiteral("[{{ w }}]")}}
                << QVariantHash{{QStringLiteral("w"), 2}} << "[2]";
        // v=1 exists only inside the include. The {{ v }} after it in page renders empty, so the
        // output is «[12]»: v from with, w from the context.
        QTest::addRow("%s, include with", kind) << loader
                << Templates{{page, QStringLiteral("{% include \"inc\" with v=1 %}{{ v }}")},
                             {inc, QStringLiteral("[{{ v }}{{ w }}]")}}
                << QVariantHash{{QStringLiteral("w"), 2}} << "[12]";
        // Each value is taken from the outer context before any of them is assigned. v=w|upper
        // gives «A» and w becomes «x». v2=v takes the outer «b», not the new v, hence «Axb».
        QTest::addRow("%s, include with values from the context", kind) << loader
                << Templates{{page, QStringLiteral("{% include \"inc\" with v=w|upper w=\"x\" v2=v %}")},
                             {inc, QStringLiteral("{{ v }}{{ w }}{{ v2 }}")}}
                << QVariantHash{{QStringLiteral("w"), QStringLiteral("a")},
                                {QStringLiteral("v"), QStringLiteral("b")}}
                << "Axb";
        // «only» hides the context, so w renders empty and just the given v=1 remains.
        QTest::addRow("%s, include with only", kind) << loader
                << Templates{{page, QStringLiteral("{% include \"inc\" with v=1 only %}")},
                             {inc, QStringLiteral("[{{ v }}{{ w }}]")}}
                << QVariantHash{{QStringLiteral("w"), 2}} << "[1]";
        // «only» may come before «with». The value w is still read from the outer context, giving
        // 2.
        QTest::addRow("%s, include only with", kind) << loader
                << Templates{{page, QStringLiteral("{% include \"inc\" only with v=w %}")},
                             {inc, QStringLiteral("[{{ v }}{{ w }}]")}}
                << QVariantHash{{QStringLiteral("w"), 2}} << "[2]";
        // «only» with nothing assigned leaves the include with no variables at all.
        QTest::addRow("%s, include only", kind) << loader
                << Templates{{page, QStringLiteral("{% include \"inc\" only %}")},
                             {inc, QStringLiteral("[{{ w }}]")}}
                << QVariantHash{{QStringLiteral("w"), 2}} << "[]";
        // Names may contain directories, for both the parent and the included template.
        QTest::addRow("%s, names with directories", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"layouts/base.html\" %}{% block x %}"
                                                   "{% include \"parts/row.html\" %}{% endblock %}")},
                             {QStringLiteral("layouts/base.html"), baseText},
                             {QStringLiteral("parts/row.html"), QStringLiteral("row")}}
                << QVariantHash() << "B[row]";
        // An empty template includes nothing and does not stop the render.
        QTest::addRow("%s, include an empty template", kind) << loader
                << Templates{{page, QStringLiteral("a{% include \"inc\" %}b")}, {inc, QString()}}
                << QVariantHash() << "ab";

        // Blocks and includes together: an included template has its own blocks.
        QTest::addRow("%s, blocks inside an include", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}P{% endblock %}")},
                             {base, QStringLiteral("{% block x %}b{% endblock %}{% include \"inc\" %}")},
                             {inc, QStringLiteral("I{% block x %}i{% endblock %}")}}
                << QVariantHash() << "PIi";
        // The included template has its own chain: its block x extends ibase's, not page's, so
        // page's «P» and the include's «Iib» both render. Base's block y is not replaced, so the
        // include inside it runs.
        QTest::addRow("%s, include that extends, inside a chain", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}P{% endblock %}")},
                             {base, QStringLiteral("{% block x %}b{% endblock %}|"
                                                   "{% block y %}{% include \"inc\" %}{% endblock %}")},
                             {inc, QStringLiteral("{% extends \"ibase\" %}{% block x %}I"
                                                  "{{ block.super }}{% endblock %}")},
                             {QStringLiteral("ibase"), QStringLiteral("({% block x %}ib{% endblock %})")}}
                << QVariantHash() << "P|(Iib)";
        // The value block.name is evaluated inside page's block x, so the include receives «x».
        QTest::addRow("%s, include in a replaced block", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}"
                                                   "{% include \"inc\" with v=block.name %}{% endblock %}")},
                             {base, baseText},
                             {inc, QStringLiteral("<{{ v }}>")}}
                << QVariantHash() << "B[<x>]";
        // Three linked nodes; the template includes itself for each «next», giving «0,1,2».
        QTest::addRow("%s, recursive include", kind) << loader
                << listTemplates << QVariantHash{{QStringLiteral("node"), linkedList(3)}} << "0,1,2";
    }
}

// Each row renders «page», or «list» when there is no page.
void tst_LoaderTags::render()
{
    QFETCH(QString, loader);
    QFETCH(Templates, templates);
    QFETCH(QVariantHash, context);
    QFETCH(QString, output);

    const auto engine = engineWith(loaderFor(loader, templates));
    // Only the recursive include row has no «page» template; it is the one that renders «list».
    const QString name = templates.contains(QStringLiteral("page")) ? QStringLiteral("page")
                                                                    : QStringLiteral("list");
    // The template compiles on load, and an empty error string shows that the compile succeeded
    // before any render.
    const Template t = engine->loadByName(name);
    QCOMPARE(t->errorString(), QString());
    Context c(context);
    QCOMPARE(t->render(&c), output);
    QCOMPARE(t->errorString(), QString());
    // A successful render leaves both the message and the error code clear.
    QCOMPARE(t->error(), NoError);
    // The same context renders the same again: nothing of the first render stays.
    QCOMPARE(t->render(&c), output);
}

// Beside the expected partial output, each row gives the error code, the full message and the
// trace, built from the template's errorTrace.
void tst_LoaderTags::renderErrors_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<Templates>("templates");
    QTest::addColumn<QVariantHash>("context");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    // «template:line:column» of the failing construct, then of each tag that
    // led to it from another template.
    QTest::addColumn<QString>("trace");

    // A template that extends base and includes itself from there, 50 times.
    QStringList nestedTrace{QStringLiteral("page:1:1")};
    // The trace reads from the failing construct outward. It starts with the extends of the
    // deepest page, then for each of the 50 passes the include in base at column 2 (after «x») and
    // the extends in page. That gives 101 entries in all.
    for (int i = 0; i < 50; ++i)
        nestedTrace << QStringLiteral("base:1:2") << QStringLiteral("page:1:1");

    for (const char *kind : loaderKinds) {
        const QString loader = QString::fromLatin1(kind);
        const QString page = QStringLiteral("page");
        const QString base = QStringLiteral("base");
        const QString mid = QStringLiteral("mid");
        const QString inc = QStringLiteral("inc");

        // Text before extends is written before the tag fails. «pre » is four characters, so the
        // tag starts at column 5.
        QTest::addRow("%s, missing parent", kind) << loader
                << Templates{{page, QStringLiteral("pre {% extends \"nope\" %}")}} << QVariantHash()
                << "pre " << int(SyntaxError)
                << "Template page cannot extend nope: Template not found, nope" << "page:1:5";
        // «a» was written and «b» never is, because the render stops at the failed include.
        QTest::addRow("%s, missing include", kind) << loader
                << Templates{{page, QStringLiteral("a{% include \"nope\" %}b")}} << QVariantHash()
                << "a" << int(SyntaxError)
                << "Template page cannot include nope: Template not found, nope" << "page:1:2";
        // The name is a variable, so the missing template shows only at render. The trace lists
        // the inner include first, then page's include that led to it.
        QTest::addRow("%s, missing include of an included template", kind) << loader
                << Templates{{page, QStringLiteral("a{% include \"inc\" %}c")},
                             {inc, QStringLiteral("b{% include name %}")}}
                << QVariantHash{{QStringLiteral("name"), QStringLiteral("nope")}} << "ab"
                << int(SyntaxError) << "Template inc cannot include nope: Template not found, nope"
                << "inc:1:2, page:1:2";
        // The parent's compile error gives the error code, and the message is prefixed with the
        // extends that loaded it.
        QTest::addRow("%s, parent fails to compile", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}")},
                             {base, QStringLiteral("{% nosuch %}")}}
                << QVariantHash() << "" << int(InvalidBlockTagError)
                << "Template page cannot extend base: Invalid block tag on line 0: 'nosuch''. "
                   "Did you forget to register or load this tag?"
                << "base:1:1, page:1:1";
        QTest::addRow("%s, included template fails to compile", kind) << loader
                << Templates{{page, QStringLiteral("a{% include \"inc\" %}")},
                             {inc, QStringLiteral("\n{% wrap %}")}}
                << QVariantHash() << "a" << int(UnclosedBlockTagError)
                << "Template page cannot include inc: Unclosed tag in template inc. "
                   "Expected one of: (endwrap), line 1, inc"
                << "inc:2:1, page:1:2";
        QTest::addRow("%s, template two includes deep fails to compile", kind) << loader
                << Templates{{page, QStringLiteral("a{% include \"inc\" %}")},
                             {inc, QStringLiteral("b\n  {% include \"row\" %}")},
                             {QStringLiteral("row"), QStringLiteral("\n{{ x|nosuch }}")}}
                << QVariantHash() << "ab\n  " << int(UnknownFilterError)
                << "Template inc cannot include row: Unknown filter: nosuch, line 1, row"
                << "row:2:1, inc:2:3, page:1:2";
        // An unset variable gives an empty name. The message quotes the expression as written.
        QTest::addRow("%s, empty include name", kind) << loader
                << Templates{{page, QStringLiteral("a{% include name %}")}} << QVariantHash() << "a"
                << int(SyntaxError)
                << "Invalid template name in 'include' tag of template page: 'name' is empty"
                << "page:1:2";
        // Upper of an empty string is still empty, and the filter expression appears in the
        // message.
        QTest::addRow("%s, empty parent name", kind) << loader
                << Templates{{page, QStringLiteral("{% extends name|upper %}")}}
                << QVariantHash{{QStringLiteral("name"), QString()}} << "" << int(SyntaxError)
                << "Invalid template name in 'extends' tag of template page: 'name|upper' is empty"
                << "page:1:1";
        // As the outputs show, the fail tag writes «partial» and then fails with
        // InvalidBlockTagError and «render failed». Nothing after it, here «c», is written.
        QTest::addRow("%s, render error in an included template", kind) << loader
                << Templates{{page, QStringLiteral("a{% include \"inc\" %}c")},
                             {inc, QStringLiteral("b{% fail %}")}}
                << QVariantHash() << "abpartial" << int(InvalidBlockTagError) << "render failed"
                << "inc:1:2, page:1:2";
        // wrap writes «[» and the newline before the include, and row writes «r» and «partial».
        // The closing «]» never renders because the error stops the render.
        QTest::addRow("%s, render error two includes deep", kind) << loader
                << Templates{{page, QStringLiteral("{% include \"inc\" %}")},
                             {inc, QStringLiteral("{% wrap %}\n{% include \"row\" %}{% endwrap %}")},
                             {QStringLiteral("row"), QStringLiteral("r{% fail %}")}}
                << QVariantHash() << "[\nrpartial" << int(InvalidBlockTagError) << "render failed"
                << "row:1:2, inc:2:1, page:1:1";
        QTest::addRow("%s, render error in a parent's parent", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"mid\" %}")},
                             {mid, QStringLiteral("{% extends \"base\" %}")},
                             {base, QStringLiteral("x\n {% fail %}")}}
                << QVariantHash() << "x\n partial" << int(InvalidBlockTagError) << "render failed"
                << "base:2:2, mid:1:1, page:1:1";
        // A block of a template renders in its parent's place, but is its own.
        QTest::addRow("%s, render error in the template's own block", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}\n"
                                                   "{% block b %}{% fail %}{% endblock %}")},
                             {base, QStringLiteral("[{% block b %}{% endblock %}]")}}
                << QVariantHash() << "[partial" << int(InvalidBlockTagError) << "render failed"
                << "page:2:14";
        // The failing fail tag is mid's, at column 34: the extends tag takes 20 characters and «{%
        // block b %}» 13 more. Base is not in the trace even though its block is the place where
        // the text renders.
        QTest::addRow("%s, render error in a block of the middle template", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"mid\" %}")},
                             {mid, QStringLiteral("{% extends \"base\" %}"
                                                  "{% block b %}{% fail %}{% endblock %}")},
                             {base, QStringLiteral("[{% block b %}{% endblock %}]")}}
                << QVariantHash() << "[partial" << int(InvalidBlockTagError) << "render failed"
                << "mid:1:34, page:1:1";
        // The error reaches the render through the lookup of block.super.
        QTest::addRow("%s, error inside block.super", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}"
                                                   "<{{ block.super }}>{% endblock %}")},
                             {base, QStringLiteral("[{% block x %}{% include \"nope\" %}{% endblock %}]")}}
                << QVariantHash() << "[<" << int(SyntaxError)
                << "Template base cannot include nope: Template not found, nope"
                << "base:1:15, page:1:1";

        // A block that renders outside any chain has no super, as in Django.
        QTest::addRow("%s, super in a template that extends nothing", kind) << loader
                << Templates{{page, QStringLiteral("[{% block x %}x{{ block.super }}y{% endblock %}]")}}
                << QVariantHash() << "[x" << int(SyntaxError)
                << "'BlockNode' object has no attribute 'context'. Did you use {{ block.super }} "
                   "in a base template?"
                << "page:1:16";
        // inc's block y renders with no chain, so its super fails. The include in page sits after
        // 20 characters of extends and 13 of the block tag, at column 34.
        QTest::addRow("%s, super in an included block", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}{% block x %}"
                                                   "{% include \"inc\" %}{% endblock %}")},
                             {base, QStringLiteral("{% block x %}b{% endblock %}")},
                             {inc, QStringLiteral("{% block y %}{{ block.super }}{% endblock %}")}}
                << QVariantHash() << "" << int(SyntaxError)
                << "'BlockNode' object has no attribute 'context'. Did you use {{ block.super }} "
                   "in a base template?"
                << "inc:1:14, page:1:34";

        // «x» is written before the extends tag at column 2 finds its own name already in the
        // chain.
        QTest::addRow("%s, template extends itself", kind) << loader
                << Templates{{page, QStringLiteral("x{% extends \"page\" %}")}} << QVariantHash()
                << "x" << int(SyntaxError)
                << "Template page cannot extend page: inheritance cycle page -> page" << "page:1:2";
        // b's parent comes from the context, so the cycle back to «a» is found only at render. The
        // message lists the whole chain.
        QTest::addRow("%s, inheritance cycle", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"a\" %}")},
                             {QStringLiteral("a"), QStringLiteral("{% extends \"b\" %}")},
                             {QStringLiteral("b"), QStringLiteral("{% extends name %}")}}
                << QVariantHash{{QStringLiteral("name"), QStringLiteral("a")}} << ""
                << int(SyntaxError) << "Template b cannot extend a: inheritance cycle page -> a -> b -> a"
                << "b:1:1, a:1:1, page:1:1";
        // Each pass through the loop nests two templates: parent and include.
        QTest::addRow("%s, extends and include in a loop", kind) << loader
                << Templates{{page, QStringLiteral("{% extends \"base\" %}")},
                             {base, QStringLiteral("x{% include \"page\" %}")}}
                << QVariantHash() << QString(50, QLatin1Char('x')) << int(SyntaxError)
                << "Template page cannot extend base: more than 100 templates nested"
                << nestedTrace.join(QLatin1String(", "));
        // Every page writes «x» before including itself. The first page and 100 nested ones
        // render, giving 101 «x», and the include that would nest a 102nd fails. Each of the 101
        // trace entries is page's include at column 2.
        QTest::addRow("%s, include without end", kind) << loader
                << Templates{{page, QStringLiteral("x{% include \"page\" %}")}} << QVariantHash()
                << QString(101, QLatin1Char('x')) << int(SyntaxError)
                << "Template page cannot include page: more than 100 templates nested"
                << QStringList(101, QStringLiteral("page:1:2")).join(QLatin1String(", "));
    }
}

// Each row renders «page»; the render stops with the error and keeps what
// it wrote before.
void tst_LoaderTags::renderErrors()
{
    QFETCH(QString, loader);
    QFETCH(Templates, templates);
    QFETCH(QVariantHash, context);
    QFETCH(QString, output);
    QFETCH(int, error);
    QFETCH(QString, message);
    QFETCH(QString, trace);

    // Silenced before the engine exists, since each failed render logs a warning that init would
    // turn into a failure.
    quietErrors();
    const auto engine = engineWith(loaderFor(loader, templates));
    const Template t = engine->loadByName(QStringLiteral("page"));
    // Every row compiles cleanly; its error comes only from the render.
    QCOMPARE(t->error(), NoError);
    Context c(context);
    QCOMPARE(t->render(&c), output);
    QCOMPARE(t->errorString(), message);
    QCOMPARE(t->error(), Error(error));
    QStringList entries;
    // Each location is written as «template:line:column», and the list is joined with ", " to
    // compare with the row.
    for (const SourceLocation &l : t->errorTrace())
        entries << QStringLiteral("%1:%2:%3").arg(l.templateName).arg(l.line).arg(l.column);
    QCOMPARE(entries.join(QLatin1String(", ")), trace);
}

// Each row compiles a single template named «page» and checks the error code and full message;
// some messages carry a ", line N, page" suffix and some do not.
void tst_LoaderTags::compileErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");

    QTest::newRow("duplicate block")
            << "{% block x %}{% endblock %}\n{% block x %}{% endblock %}" << int(SyntaxError)
            << "'block' tag with name 'x' appears more than once, line 1, page";
    // A repeated block name is refused even when nested inside the block of the same name.
    QTest::newRow("duplicate nested block")
            << "{% block x %}\n{% block x %}{% endblock %}{% endblock %}" << int(SyntaxError)
            << "'block' tag with name 'x' appears more than once, line 1, page";
    // The duplicate check also applies in a template that extends another.
    QTest::newRow("duplicate block after extends")
            << "{% extends \"base\" %}{% block x %}{% endblock %}{% block x %}{% endblock %}"
            << int(SyntaxError)
            << "'block' tag with name 'x' appears more than once, line 0, page";
    QTest::newRow("endblock with another name")
            << "{% block x %}{% endblock y %}" << int(InvalidBlockTagError)
            << "Invalid block tag on line 0: 'endblock', expected 'endblock', 'endblock x'";
    // block takes exactly one name: none and two names both fail the same way.
    QTest::newRow("block without name")
            << "{% block %}{% endblock %}" << int(SyntaxError)
            << "'block' tag takes only one argument, line 0, page";
    QTest::newRow("block with two names")
            << "{% block x y %}{% endblock %}" << int(SyntaxError)
            << "'block' tag takes only one argument, line 0, page";
    QTest::newRow("unclosed block")
            << "{% block x %}" << int(UnclosedBlockTagError)
            << "Unclosed tag in template page. Expected one of: (endblock), line 0, page";

    QTest::newRow("extends without argument")
            << "{% extends %}" << int(SyntaxError) << "'extends' takes one argument, line 0, page";
    QTest::newRow("extends with two arguments")
            << "{% extends \"a\" \"b\" %}" << int(SyntaxError)
            << "'extends' takes one argument, line 0, page";
    // Two extends tags in one template are refused.
    QTest::newRow("extends twice")
            << "{% extends \"a\" %}\n{% extends \"b\" %}" << int(SyntaxError)
            << "Node appeared twice in template: ExtendsNode, line 0, page";
    QTest::newRow("extends twice with a block between")
            << "{% extends \"a\" %}{% block x %}{% endblock %}{% extends \"b\" %}"
            << int(SyntaxError) << "Node appeared twice in template: ExtendsNode";
    // A variable before extends is refused, although plain text before it is allowed, as the «text
    // around extends» render row shows.
    QTest::newRow("extends after a variable")
            << "{{ v }}{% extends \"a\" %}" << int(SyntaxError)
            << "Node appeared twice in template: ExtendsNode";
    // A block before extends is refused in the same way.
    QTest::newRow("extends after a block")
            << "{% block x %}{% endblock %}{% extends \"a\" %}" << int(SyntaxError)
            << "Node appeared twice in template: ExtendsNode";
    QTest::newRow("extends with a bad expression")
            << "{% extends a|nosuch %}" << int(UnknownFilterError)
            << "Unknown filter: nosuch, line 0, page";

    QTest::newRow("include without argument")
            << "{% include %}" << int(SyntaxError)
            << "'include' tag takes at least one argument: the name of the template to be "
               "included., line 0, page";
    // Only «with» and «only» are recognized after the name.
    QTest::newRow("include with an unknown option")
            << "{% include \"a\" foo %}" << int(SyntaxError)
            << "Unknown argument for 'include' tag: 'foo'., line 0, page";
    QTest::newRow("include with a word after the assignments")
            << "{% include \"a\" with x=1 y %}" << int(SyntaxError)
            << "Unknown argument for 'include' tag: 'y'., line 0, page";
    // «with» needs at least one assignment, and «only» does not count as one.
    QTest::newRow("include with nothing to assign")
            << "{% include \"a\" with only %}" << int(SyntaxError)
            << "\"with\" in 'include' tag needs at least one keyword argument., line 0, page";
    // Keys have to be plain names; a dotted key is not taken as an assignment.
    QTest::newRow("include with a dotted key")
            << "{% include \"a\" with x.y=1 %}" << int(SyntaxError)
            << "\"with\" in 'include' tag needs at least one keyword argument., line 0, page";
    QTest::newRow("include with twice")
            << "{% include \"a\" with x=1 with y=2 %}" << int(SyntaxError)
            << "The 'with' option was specified more than once., line 0, page";
    QTest::newRow("include only twice")
            << "{% include \"a\" only only %}" << int(SyntaxError)
            << "The 'only' option was specified more than once., line 0, page";
    QTest::newRow("include with a bad value")
            << "{% include \"a\" with x=y|nosuch %}" << int(UnknownFilterError)
            << "Unknown filter: nosuch, line 0, page";
}

// Compiles the text directly under the name «page», with an empty in-memory loader behind the
// engine, so every error here is found at compile time.
void tst_LoaderTags::compileErrors()
{
    QFETCH(QString, text);
    QFETCH(int, error);
    QFETCH(QString, message);

    quietErrors();
    const auto engine = engineWith(QSharedPointer<InMemoryTemplateLoader>::create());
    const Template t = engine->newTemplate(text, QStringLiteral("page"));
    QCOMPARE(t->errorString(), message);
    QCOMPARE(t->error(), Error(error));
}

// Rows put the list length just at and just past the nesting limit, with and without a caching
// decorator.
void tst_LoaderTags::recursiveInclude_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("caching");

    for (const char *kind : loaderKinds) {
        const QString loader = QString::fromLatin1(kind);
        // A list of 101 nodes nests 100 included templates in the first one.
        QTest::addRow("%s, at the limit", kind) << loader << 101 << false;
        QTest::addRow("%s, past the limit", kind) << loader << 102 << false;
        // With a caching loader every level renders the nodes of one template.
        QTest::addRow("%s, at the limit, cached", kind) << loader << 101 << true;
        QTest::addRow("%s, past the limit, cached", kind) << loader << 102 << true;
    }
}

// A template that includes itself under a condition renders as deep as the
// data goes, up to the limit; past it the render stops with an error.
void tst_LoaderTags::recursiveInclude()
{
    QFETCH(QString, loader);
    QFETCH(int, length);
    QFETCH(bool, caching);

    quietErrors();
    QSharedPointer<AbstractTemplateLoader> templates = loaderFor(loader, listTemplates);
    // With the decorator, every level reuses one cached template object, so each nested render
    // works through nodes of the same template.
    if (caching)
        templates = QSharedPointer<CachingLoaderDecorator>::create(templates);
    const auto engine = engineWith(templates);
    const Template t = engine->loadByName(QStringLiteral("list"));
    // The head of a linked list «length» nodes long.
    Context c({{QStringLiteral("node"), linkedList(length)}});
    const QString output = t->render(&c);

    QStringList expected;
    // At most 101 names render, the first template plus 100 nested includes. For 101 nodes that is
    // «0» through «100».
    for (int i = 0; i < qMin(length, 101); ++i)
        expected.append(QString::number(i));
    if (length <= 101) {
        QCOMPARE(t->errorString(), QString());
        QCOMPARE(output, expected.join(QLatin1Char(',')));
    } else {
        QCOMPARE(t->error(), SyntaxError);
        QCOMPARE(t->errorString(),
                 QStringLiteral("Template list cannot include list: more than 100 templates nested"));
        // Past the limit, the 101st template has already written its comma before its include
        // fails, so the output ends in «,».
        QCOMPARE(output, expected.join(QLatin1Char(',')) + QLatin1Char(','));
    }
}

// Nodes rendered outside a template's render, with no render-context level,
// still count their nesting instead of recursing until the stack runs out.
void tst_LoaderTags::nestingWithoutRenderLevel()
{
    // Renders the node list directly into an OutputStream instead of through Template::render, so
    // no render level is set up first. The self-include must still throw Exception instead of
    // recursing without end.
    const auto engine = engineWith(loaderFor(
            QStringLiteral("memory"),
            Templates{{QStringLiteral("page"), QStringLiteral("x{% include \"page\" %}")}}));
    const Template t = engine->loadByName(QStringLiteral("page"));
    Context c;
    OutputStream stream;
    QVERIFY_THROWS_EXCEPTION(Exception, t->nodeList().render(&stream, &c));
    // No level was left behind.
    (void)c.renderContext()->data(nullptr);
    QVERIFY(!c.renderContext()->contains(nullptr));
}

// Rows give the templates, the stack size of the rendering thread, and a regular expression the
// error message has to match as a whole.
void tst_LoaderTags::deepTagsInNestedTemplates_data()
{
    QTest::addColumn<Templates>("templates");
    QTest::addColumn<uint>("stackSize");
    QTest::addColumn<QString>("message");

    // Deep in the stack, a template may also fail to compile or to render
    // its tags.
    const QString stackFull = QStringLiteral("|Template nested too deeply|.*: Block tags nested "
                                             "too deeply.*");
    // Each level nests its recursion inside 250 tags.
    const QString open = QStringLiteral("{% wrap %}").repeated(250);
    // 250 closing tags to match the 250 opened, so each level sits 250 wraps deep.
    const QString close = QStringLiteral("{% endwrap %}").repeated(250);
    // Each page nests its self-include inside the 250 wraps, so every level costs stack for both
    // the tags and the template.
    const Templates include{
            {QStringLiteral("page"), open + QStringLiteral("{% include \"page\" %}") + close}};
    // Either the nesting limit or the stack check may stop the render first; the alternation
    // accepts both messages.
    const QString includeFailed = QStringLiteral("Template page cannot include page: (more than 100 "
                                                 "templates nested|the nested templates use up "
                                                 "the thread's stack)");

    // A chain of 90 templates whose block.super sits inside 250 tags.
    Templates chain{{QStringLiteral("t90"), QStringLiteral("{% block x %}b{% endblock %}")}};
    // t0 through t89 each extend the next template, and t90 ends the chain. With page that makes
    // 92 templates, below the nesting limit of 100, so only the stack can stop the render.
    for (int i = 0; i < 90; ++i)
        chain.insert(QStringLiteral("t%1").arg(i),
                     QStringLiteral("{% extends \"t%1\" %}{% block x %}").arg(i + 1) + open
                             + QStringLiteral("{{ block.super }}") + close
                             + QStringLiteral("{% endblock %}"));
    chain.insert(QStringLiteral("page"), QStringLiteral("{% extends \"t0\" %}"));
    // t\d+ accepts whichever template in the chain runs out of stack.
    const QString superFailed = QStringLiteral("Template t\\d+ cannot render block.super in block "
                                               "x: the nested templates use up the thread's stack");

    // The same templates run on a 1 MiB stack (1u << 20 bytes) and on an 8 MiB one.
    for (const uint stackSize : {1u << 20, 8u << 20}) {
        // stackSize >> 20 turns the byte count into whole MiB, giving row names such as
        // «include-1MiB».
        const QByteArray size = QByteArray::number(stackSize >> 20) + "MiB";
        QTest::newRow("include-" + size) << include << stackSize << includeFailed + stackFull;
    }
    QTest::newRow("block.super-1MiB") << chain << (1u << 20) << superFailed + stackFull;
    // The chain may end before a stack of this size does (it does unless
    // the build's frames are large, as with sanitizers): both are fine.
    QTest::newRow("block.super-8MiB") << chain << (8u << 20)
                                      << QStringLiteral("|") + superFailed + stackFull;
}

// Templates that nest their tags deeply use more stack for each level; the
// render stops with an error before the stack runs out, whatever the stack
// size of the thread.
void tst_LoaderTags::deepTagsInNestedTemplates()
{
    QFETCH(Templates, templates);
    QFETCH(uint, stackSize);
    QFETCH(QString, message);

    quietErrors();
    const auto engine = engineWith(loaderFor(QStringLiteral("memory"), templates));
    const Template t = engine->loadByName(QStringLiteral("page"));
    QCOMPARE(t->errorString(), QString());
    // The render runs on its own thread, so its stack size can be chosen. The lambda holds t by
    // reference, which is safe because wait returns before t goes out of scope.
    QThread *thread = QThread::create([&t] {
        Context c;
        // Only the error state left on t matters, not the text.
        std::ignore = t->render(&c);
    });
    // Must be set before start for it to apply to the new thread.
    thread->setStackSize(stackSize);
    thread->start();
    QVERIFY(thread->wait());
    delete thread;
    // A render that completes is accepted only when the pattern matches an empty string, which is
    // the 8 MiB chain row with its leading «|».
    if (t->error() == NoError && QRegularExpression(message).match(QString()).hasMatch())
        return;
    QCOMPARE(t->error(), SyntaxError);
    // Anchored, so the whole message has to match one alternative. The actual message is printed
    // when it does not.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(message))
                     .match(t->errorString())
                     .hasMatch(),
             qPrintable(t->errorString()));
}

// An isolated include has only the variables given, but the settings of the
// context it is rendered in.
void tst_LoaderTags::onlyKeepsContextSettings()
{
    // The include passes v explicitly and hides everything else with «only».
    const auto engine = engineWith(loaderFor(
            QStringLiteral("memory"),
            Templates{{QStringLiteral("page"), QStringLiteral("{% include \"inc\" with v=v only %}")},
                      {QStringLiteral("inc"), QStringLiteral("{{ v }}")}}));
    const Template t = engine->loadByName(QStringLiteral("page"));
    Context c({{QStringLiteral("v"), QStringLiteral("<b>")}});
    // With auto-escaping on, the isolated include escapes «<b>».
    QCOMPARE(t->render(&c), QStringLiteral("&lt;b&gt;"));
    c.setAutoEscape(false);
    // Turning auto-escaping off in the outer context also reaches the isolated include, even
    // though none of its variables do.
    QCOMPARE(t->render(&c), QStringLiteral("<b>"));
}

// A tag rendered in a loop loads its template once per render, and the next
// render loads it anew.
void tst_LoaderTags::templatesLoadedOncePerRender()
{
    // Counts how often templates are made, so the test can tell how many loads each render
    // triggers.
    const auto loader = QSharedPointer<CountingLoader>::create();
    loader->setTemplate(QStringLiteral("page"),
                        QStringLiteral("{% repeat 3 %}{% include \"inc\" %}{% endrepeat %}"));
    loader->setTemplate(QStringLiteral("inc"), QStringLiteral("{{ i }}"));
    const auto engine = engineWith(loader);
    const Template t = engine->loadByName(QStringLiteral("page"));
    // The page's own load counted once; clearing the counter keeps only the loads made during
    // renders.
    loader->loads = 0;
    Context c;
    // repeat sets i to 0, 1 and 2, and the three includes show them, yet inc was loaded only once.
    QCOMPARE(t->render(&c), QStringLiteral("012"));
    QCOMPARE(loader->loads, 1);
    QCOMPARE(t->render(&c), QStringLiteral("012"));
    // The second render loads inc anew, so the count rises to 2.
    QCOMPARE(loader->loads, 2);
}

// A failed render leaves no state behind that changes the next one.
void tst_LoaderTags::renderAgainAfterError()
{
    quietErrors();
    const auto engine = engineWith(loaderFor(
            QStringLiteral("memory"),
            Templates{{QStringLiteral("page"), QStringLiteral("{% extends \"base\" %}{% block x %}P"
                                                              "{% ifset boom %}{% fail %}{% endifset %}"
                                                              "{% endblock %}")},
                      {QStringLiteral("base"), QStringLiteral("[{% block x %}b{% endblock %}]")}}));
    const Template t = engine->loadByName(QStringLiteral("page"));
    Context c({{QStringLiteral("boom"), true}});
    // With boom set, page's block writes «P», then fail writes «partial» and stops, so base's «]»
    // is never written.
    QCOMPARE(t->render(&c), QStringLiteral("[Ppartial"));
    QCOMPARE(t->error(), InvalidBlockTagError);
    // A null value makes ifset skip its content, as the next render's output shows.
    c.insert(QStringLiteral("boom"), QVariant());
    QCOMPARE(t->render(&c), QStringLiteral("[P]"));
    // The error code of the failed render is cleared by the successful one.
    QCOMPARE(t->error(), NoError);
}

// A caching loader hands out the same template object every time; one that
// failed a render of its own still compiled and can be included.
void tst_LoaderTags::cachedTemplateWithRenderError()
{
    quietErrors();
    const auto engine = engineWith(QSharedPointer<CachingLoaderDecorator>::create(loaderFor(
            QStringLiteral("memory"),
            Templates{{QStringLiteral("page"), QStringLiteral("{% include \"inc\" %}")},
                      {QStringLiteral("inc"),
                       QStringLiteral("{% ifset boom %}{% fail %}{% endifset %}inc")}})));
    // The decorator caches inc, so the include inside page gets this same object.
    const Template inc = engine->loadByName(QStringLiteral("inc"));
    Context failing({{QStringLiteral("boom"), true}});
    // inc fails a render of its own with InvalidBlockTagError.
    QCOMPARE(inc->render(&failing), QStringLiteral("partial"));
    QCOMPARE(inc->error(), InvalidBlockTagError);

    const Template page = engine->loadByName(QStringLiteral("page"));
    Context c;
    // The cached inc, although its last render failed, is still included and renders its text, and
    // page ends with no error.
    QCOMPARE(page->render(&c), QStringLiteral("inc"));
    QCOMPARE(page->error(), NoError);
}

// The error of an included template that failed to compile is told by
// the including one with both names; its description is the included
// template's own, which belongs to the place the trace starts at.
void tst_LoaderTags::descriptionOfIncludedError()
{
    quietErrors();
    const auto engine = engineWith(loaderFor(
            QStringLiteral("memory"),
            Templates{{QStringLiteral("page"), QStringLiteral("{% include \"inc\" %}")},
                      {QStringLiteral("inc"), QStringLiteral("\n{{ x|nosuch }}")}}));
    const Template page = engine->loadByName(QStringLiteral("page"));
    Context c;
    (void)page->render(&c);
    QCOMPARE(page->errorString(),
             QStringLiteral("Template page cannot include inc: Unknown filter: nosuch, line 1, inc"));
    QCOMPARE(page->errorDescription(), QStringLiteral("Unknown filter: nosuch"));
    QCOMPARE(page->errorLocation(), (SourceLocation{QStringLiteral("inc"), 2, 1}));
}

/*
 * Trees of templates in several directories, searched in the order given,
 * behind in-memory loaders asked first. Each row renders page, once
 * through the loaders themselves and once through caching decorators over
 * them; error is the error of its compile or render.
 */
void tst_LoaderTags::templateTrees_data()
{
    // Columns: whether to wrap each loader in a caching decorator; the files to write; the
    // subdirectories to search, in order; the texts of the in-memory loaders asked before them;
    // the template to render and its context; the trimmed output; and the expected error string.
    QTest::addColumn<bool>("cached");
    QTest::addColumn<Templates>("files");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QList<Templates>>("memory");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QVariantHash>("context");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");

    const QStringList fs{QStringLiteral("fs")};
    const QStringList fsAll{QStringLiteral("fs"), QStringLiteral("fs2"), QStringLiteral("fs3")};
    const QStringList d123{QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")};
    // %1 is filled by arg, so arg(1) gives a base whose block a writes «1» before its parent's
    // block.
    const QString superBase = QStringLiteral("{% extends \"base.html\" %}{% block a %}%1{{ block.super }}{% endblock %}");
    // Page in d1 extends base.html, found first in d1. That base extends its own name, which is
    // found further down in d2, and d2's is found in d3. d3 supplies the angle brackets, and the
    // blocks give 1 + 2 + 3, hence «<123>».
    const Templates overrides{{QStringLiteral("d1/page.html"), QStringLiteral("{% extends \"base.html\" %}")},
                              {QStringLiteral("d1/base.html"), superBase.arg(1)},
                              {QStringLiteral("d2/base.html"), superBase.arg(2)},
                              {QStringLiteral("d3/base.html"), QStringLiteral("<{% block a %}3{% endblock %}>")}};
    Templates overridesOnly = overrides;
    // Here d3's base.html also extends its own name, with nothing below it, so the name comes
    // round to base.html again. The message lists page.html and then base.html four times.
    overridesOnly.insert(QStringLiteral("d3/base.html"), superBase.arg(3));

    for (const bool cached : {false, true}) {
        const char *kind = cached ? "cached" : "loaded";
        // Prefixes each row name with «cached» or «loaded».
        const auto row = [kind](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", kind, name);
        };

        row("a base that extends its own name further down") << cached << overrides << d123
                << QList<Templates>() << "page.html" << QVariantHash() << "<123>" << "";
        row("every base extends its own name") << cached << overridesOnly << d123
                << QList<Templates>() << "page.html" << QVariantHash() << ""
                << "Template base.html cannot extend base.html: inheritance cycle page.html -> "
                   "base.html -> base.html -> base.html -> base.html";
        row("django: normal extend") << cached << recursiveTemplates << fs << QList<Templates>()
                << "one.html" << QVariantHash() << "three two one" << "";
        // fs/recursive.html extends its own name, which is found next in fs2 and then in fs3,
        // which extends nothing. The texts pile up from fs3 outward.
        row("django: extend recursive") << cached << recursiveTemplates << fsAll
                << QList<Templates>() << "recursive.html" << QVariantHash()
                << "fs3/recursive fs2/recursive fs/recursive" << "";
        // Extending recursive.html from another name starts the same descent at the fs copy.
        row("django: extend recursive from another name") << cached << recursiveTemplates << fsAll
                << QList<Templates>() << "other-recursive.html" << QVariantHash()
                << "fs3/recursive fs2/recursive fs/recursive" << "";
        row("django: extend missing") << cached << recursiveTemplates << fs << QList<Templates>()
                << "extend-missing.html" << QVariantHash() << ""
                << "Template extend-missing.html cannot extend missing.html: Template not found, "
                   "missing.html";
        row("django: extend self") << cached << recursiveTemplates << fs << QList<Templates>()
                << "self.html" << QVariantHash() << ""
                << "Template self.html cannot extend self.html: inheritance cycle self.html -> "
                   "self.html";
        // %1 becomes the template's own name, so each in-memory template extends the file of that
        // name behind it.
        const QString locmem = QStringLiteral("{% extends \"%1.html\" %}{% block content %}"
                                              "{{ block.super }} locmem-%1{% endblock %}");
        // Each in-memory template extends the file of its own name. Each file's extends starts a
        // new search, which finds the in-memory template first: memory one, file one, memory two,
        // file two, memory three, file three. That gives «three locmem-three two locmem-two one
        // locmem-one».
        row("django: recursive multiple loaders") << cached << recursiveTemplates << fs
                << QList<Templates>{{{QStringLiteral("one.html"), locmem.arg(QStringLiteral("one"))},
                                     {QStringLiteral("two.html"), locmem.arg(QStringLiteral("two"))},
                                     {QStringLiteral("three.html"), locmem.arg(QStringLiteral("three"))}}}
                << "one.html" << QVariantHash()
                << "three locmem-three two locmem-two one locmem-one" << "";
        // Two in-memory loaders and no files. The first loader's base.html extends its own name,
        // which the second loader supplies.
        row("django: unique history per loader") << cached << Templates() << QStringList()
                << QList<Templates>{{{QStringLiteral("base.html"),
                                      QStringLiteral("{% extends \"base.html\" %}{% block content %}"
                                                     "{{ block.super }} loader1{% endblock %}")}},
                                    {{QStringLiteral("base.html"),
                                      QStringLiteral("{% block content %}loader2{% endblock %}")}}}
                << "base.html" << QVariantHash() << "loader2 loader1" << "";
        // The first loader's base.html extends the second's, which includes included.html. That
        // include searches from the first loader again, and the template it finds extends the
        // second loader's included.html, giving «1», «2», «A», «B».
        row("django: block override in extended included template") << cached << Templates()
                << QStringList()
                << QList<Templates>{{{QStringLiteral("base.html"),
                                      QStringLiteral("{% extends 'base.html' %}{% block base %}"
                                                     "{{ block.super }}2{% endblock %}")},
                                     {QStringLiteral("included.html"),
                                      QStringLiteral("{% extends 'included.html' %}{% block included %}"
                                                     "{{ block.super }}B{% endblock %}")}},
                                    {{QStringLiteral("base.html"),
                                      QStringLiteral("{% block base %}1{% endblock %}"
                                                     "{% include 'included.html' %}")},
                                     {QStringLiteral("included.html"),
                                      QStringLiteral("{% block included %}A{% endblock %}")}}}
                << "base.html" << QVariantHash() << "12AB" << "";

        // The file loader searches the temporary directory itself.
        const QStringList here{QStringLiteral(".")};
        // Adds one row that renders a template from relativeTemplates out of that directory.
        const auto relative = [&](const char *page, const QVariantHash &context,
                                  const char *output, const QString &error = {}) {
            row(page) << cached << relativeTemplates << here << QList<Templates>()
                      << QString::fromLatin1(page) << context << output << error;
        };
        // A context whose «tmpl» holds the given name.
        const auto tmpl = [](const char *name) {
            return QVariantHash{{QStringLiteral("tmpl"), QString::fromLatin1(name)}};
        };
        // «./three.html» resolves next to one.html, at the top level.
        relative("one.html", {}, "three one");
        relative("two.html", {}, "three one two");
        // Names in variables are not relative in extends: the loader finds
        // "./three.html" below its directory.
        relative("one_var.html", tmpl("./three.html"), "three one_var");
        // «./../one.html» from dir1 resolves to the top-level one.html, which extends three.html.
        relative("dir1/one.html", {}, "three one dir1 one");
        // The same path in single quotes resolves the same way.
        relative("dir1/one1.html", {}, "three one dir1 one");
        // «../» without a leading «./» is relative as well.
        relative("dir1/one2.html", {}, "three one dir1 one");
        relative("dir1/one3.html", {}, "three one dir1 one");
        // From dir1/dir2, «./../../two.html» reaches the top-level two.html, which goes on to one
        // and three.
        relative("dir1/dir2/one.html", {}, "three one two dir2 one");
        // «./dir2/one.html» from dir1 resolves to dir1/dir2/one.html, whose own chain then
        // follows.
        relative("dir1/two.html", {}, "three one two dir2 one dir1 two");
        relative("dir1/three.html", {}, "three dir1 three");
        // «./dir2/../looped.html» from dir1 comes back to dir1/looped.html itself, which is
        // refused at compile time.
        relative("dir1/looped.html", {}, "",
                 "The relative path '\"./dir2/../looped.html\"' was translated to template name "
                 "'dir1/looped.html', the same template in which the tag appears., line 0, "
                 "dir1/looped.html");
        // «./../two.html» from the top level climbs above the root and is refused.
        relative("error_extends.html", {}, "",
                 "The relative path '\"./../two.html\"' points outside the file hierarchy that "
                 "template 'error_extends.html' is in., line 0, error_extends.html");
        // include applies the same rule as extends.
        relative("error_include.html", {}, "",
                 "The relative path '\"./../three.html\"' points outside the file hierarchy that "
                 "template 'error_include.html' is in., line 0, error_include.html");
        relative("dir1/dir2/inc1.html", {}, "three");
        // «./include_content.html» resolves inside dir1/dir2.
        relative("dir1/dir2/inc2.html", {}, "dir2 include");
        // In include, as in Django, they are.
        relative("dir1/dir2/inc3.html", tmpl("./include_content.html"), "dir2 include");
        // A full name in the variable is found as it is.
        relative("dir1/dir2/inc3.html", tmpl("dir1/dir2/include_content.html"), "dir2 include");
        relative("dir1/dir2/inc3.html", tmpl("../../../x.html"), "",
                 "The relative path '../../../x.html' points outside the file hierarchy that "
                 "template 'dir1/dir2/inc3.html' is in.");
        // «./layout.html» resolves to app/layout.html, and «../snippets/item.html» resolves to
        // snippets/item.html.
        relative("app/list.html", {}, "[item]");
        relative("app/x.html", {}, "",
                 "The relative path '\"../../x.html\"' points outside the file hierarchy that "
                 "template 'app/x.html' is in., line 0, app/x.html");
        // «../nowhere/x.html» resolves to nowhere/x.html, which does not exist.
        relative("app/missing.html", {}, "",
                 "Template app/missing.html cannot include nowhere/x.html: Template not found, "
                 "nowhere/x.html");
        // The variable in extends is not treated as relative, so the loader finds the top-level
        // layout.html with «top» instead of app/layout.html.
        relative("app/var.html", {{QStringLiteral("parent"), QStringLiteral("./layout.html")}}, "top");
    }
}

void tst_LoaderTags::templateTrees()
{
    QFETCH(bool, cached);
    QFETCH(Templates, files);
    QFETCH(QStringList, dirs);
    QFETCH(QList<Templates>, memory);
    QFETCH(QString, page);
    QFETCH(QVariantHash, context);
    QFETCH(QString, output);
    QFETCH(QString, error);

    quietErrors();
    QList<QSharedPointer<AbstractTemplateLoader>> loaders;
    // In-memory loaders come first, in the order the row lists them.
    for (const Templates &templates : std::as_const(memory))
        loaders.append(loaderFor(QStringLiteral("memory"), templates));
    // A file loader is added only when the row names directories to search.
    if (!dirs.isEmpty()) {
        loaders.append(loaderFor(QStringLiteral("files"), files));
        QStringList paths;
        for (const QString &dir : std::as_const(dirs))
            paths.append(m_dir->filePath(dir));
        // The cast holds because the last loader appended is the file loader just made. Its search
        // path becomes the listed subdirectories, in order.
        loaders.constLast().staticCast<FileSystemTemplateLoader>()->setTemplateDirs(paths);
    }
    if (cached) {
        for (auto &loader : loaders)
            loader = QSharedPointer<CachingLoaderDecorator>::create(loader);
    }
    // takeFirst removes the first loader so it is not added twice. Every row has at least one
    // in-memory loader or one directory, so the list is never empty here.
    const auto engine = engineWith(loaders.takeFirst());
    for (const auto &loader : std::as_const(loaders))
        engine->addTemplateLoader(loader);

    // Twice: the second render takes what the first one loaded from the caches.
    for (int pass = 0; pass < 2; ++pass) {
        // Loaded anew on each pass. With caching decorators, the second pass gets what the first
        // one loaded.
        const Template t = engine->loadByName(page);
        QString rendered;
        // Only a template that compiled is rendered; a compile error leaves the output empty.
        if (t->error() == NoError) {
            Context c(context);
            // Trimmed, so whitespace around the rendered text does not count.
            rendered = t->render(&c).trimmed();
        }
        // Compared on both passes, so an error must come back the same way from the cache.
        QCOMPARE(t->errorString(), error);
        QCOMPARE(rendered, output);
    }
}

// What a caching loader reloads with a template names its relatives as
// they resolve.
void tst_LoaderTags::relativeNamesResolved()
{
    // Files are needed because the relative names resolve against directories.
    const auto engine = engineWith(loaderFor(QStringLiteral("files"), relativeTemplates));
    const Template t = engine->loadByName(QStringLiteral("app/list.html"));
    // Both names appear as resolved: the extends in app/list.html first, then its include.
    QCOMPARE(t->templateDependencies(),
             QStringList({QStringLiteral("app/layout.html"), QStringLiteral("snippets/item.html")}));
    // Only the direct parent is listed, resolved from «./../../two.html», not the templates that
    // two.html itself extends.
    QCOMPARE(engine->loadByName(QStringLiteral("dir1/dir2/one.html"))->templateDependencies(),
             QStringList{QStringLiteral("two.html")});
}

QTEST_GUILESS_MAIN(tst_LoaderTags)
#include "tst_loadertags.moc"
