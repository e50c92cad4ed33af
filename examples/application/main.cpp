// SPDX-License-Identifier: MIT
// The library used from an application: an engine that finds templates in a
// directory, a tag library of the application's own, a context of plain
// values and an application object, a render, and the error checks.
//
//     torvo_example_invoice [TEMPLATE_DIR]

#include "invoice.h"
#include "invoicetags.h"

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

// Where a template failed, as data: template, line and column from 1.
void reportError(const Torvo::TemplateImpl &failed)
{
    const Torvo::SourceLocation at = failed.errorLocation();
    qCritical("%s:%d:%d: %s", qUtf8Printable(at.templateName), at.line, at.column,
              qUtf8Printable(failed.errorDescription()));
}

} // namespace

int main(int argc, char *argv[])
{
    // Tag libraries are Qt plugins, kept alive by the application object.
    QCoreApplication app(argc, argv);

    // The engine finds the shipped tag libraries beside the Torvo library,
    // installed or in the build tree.
    Torvo::Engine engine;
    // Tags alone on their line leave no empty lines behind.
    engine.setSmartTrimEnabled(true);

    // The application's own tags and filters, without a plugin: every
    // template may use them, as if it began with {% load invoice_tags %}.
    // The engine does not own the library; it lives as long as the engine.
    InvoiceTags invoiceTags;
    engine.addLibrary(QStringLiteral("invoice_tags"), &invoiceTags);
    engine.addDefaultLibrary(QStringLiteral("invoice_tags"));

    auto loader = QSharedPointer<Torvo::FileSystemTemplateLoader>::create();
    const QStringList arguments = QCoreApplication::arguments();
    loader->setTemplateDirs({arguments.size() > 1 ? arguments.at(1)
                                                  : QStringLiteral(INVOICE_TEMPLATE_DIR)});
    engine.addTemplateLoader(loader);

    // Compile once; a template that is missing or does not compile says so
    // in its error, never by throwing.
    const Torvo::Template invoiceTemplate = engine.loadByName(QStringLiteral("invoice.txt"));
    if (invoiceTemplate->error() != Torvo::NoError) {
        reportError(*invoiceTemplate);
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
        reportError(*invoiceTemplate);
        return 1;
    }
    QTextStream(stdout) << text;
    return 0;
}
