// SPDX-License-Identifier: MIT
#ifndef TORVO_EXAMPLE_INVOICETAGS_H
#define TORVO_EXAMPLE_INVOICETAGS_H

#include <torvo/taglibraryinterface.h>

/*
 * A tag library inside the application, without a plugin: the engine is
 * given the object with Engine::addLibrary() and keeps a pointer to it,
 * so it must outlive the templates compiled with it.
 *
 *     {{ invoice.total|currency }}        52.00 EUR
 *     {{ invoice.total|currency:"USD" }}  52.00 USD
 *     {% rule %}                          a line of 32 dashes
 *     {% rule 10 %}                       a line of 10 dashes
 *
 * As for a plugin, every call hands out new objects, which the templates
 * own from then on.
 */
class InvoiceTags : public Torvo::TagLibraryInterface
{
public:
    QHash<QString, Torvo::AbstractNodeFactory *> nodeFactories(const QString &name) override;
    QHash<QString, Torvo::Filter *> filters(const QString &name) override;
};

#endif // TORVO_EXAMPLE_INVOICETAGS_H
