// SPDX-License-Identifier: MIT
// The library used from an application: an engine that finds templates in a
// directory, a context of plain values and an application object, a render,
// and the error checks.
//
//     torvo_example_invoice [TEMPLATE_DIR]

#include "invoice.h"

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/filesystemtemplateloader.h>
#include <torvo/template.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qtextstream.h>

namespace {

QVariantHash item(const QString &name, int quantity, double price)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("quantity"), quantity},
            {QStringLiteral("price"), price}};
}

} // namespace

int main(int argc, char *argv[])
{
    // Tag libraries are Qt plugins, kept alive by the application object.
    QCoreApplication app(argc, argv);

    Torvo::Engine engine;
    // An installed application finds the shipped tag libraries in the
    // installation's library directory; this example also runs from the
    // build tree, where they are built into <build>/lib.
    engine.addPluginPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib"));
    // Tags alone on their line leave no empty lines behind.
    engine.setSmartTrimEnabled(true);

    auto loader = QSharedPointer<Torvo::FileSystemTemplateLoader>::create();
    const QStringList arguments = QCoreApplication::arguments();
    loader->setTemplateDirs({arguments.size() > 1 ? arguments.at(1)
                                                  : QStringLiteral(INVOICE_TEMPLATE_DIR)});
    engine.addTemplateLoader(loader);

    // Compile once; a template that is missing or does not compile says so
    // in its error, never by throwing.
    const Torvo::Template invoiceTemplate = engine.loadByName(QStringLiteral("invoice.txt"));
    if (invoiceTemplate->error() != Torvo::NoError) {
        qCritical("invoice.txt: %s", qUtf8Printable(invoiceTemplate->errorString()));
        return 1;
    }

    // Plain values come in a QVariantHash; lists and hashes nest.
    const QVariantList items{item(QStringLiteral("Espresso beans, 1 kg"), 2, 18.5),
                             item(QStringLiteral("Milk jug"), 1, 15.0)};
    Torvo::Context context(QVariantHash{{QStringLiteral("customer"), QStringLiteral("Ada Lovelace")},
                                        {QStringLiteral("items"), items}});
    // An application object: templates read its properties. The context
    // does not own it.
    Invoice invoice(QStringLiteral("2024-0042"), 52.0, false);
    context.insert(QStringLiteral("invoice"), &invoice);
    // Plain text: nothing to escape for HTML.
    context.setAutoEscape(false);

    const QString text = invoiceTemplate->render(&context);
    if (invoiceTemplate->error() != Torvo::NoError) {
        qCritical("invoice.txt: %s", qUtf8Printable(invoiceTemplate->errorString()));
        return 1;
    }
    QTextStream(stdout) << text;
    return 0;
}
