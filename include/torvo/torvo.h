// SPDX-License-Identifier: MIT
#ifndef TORVO_TORVO_H
#define TORVO_TORVO_H

/**
 * \file
 * Every public header of the library, for applications that include one
 * header: `#include <torvo/torvo.h>`.
 */

/**
 * \namespace Torvo
 * Django-style text templates for Qt 6: everything the library declares.
 *
 * An application makes an Engine, gives it template loaders, gets a
 * Template by name and renders it with a Context. Tag libraries extend the
 * template language with nodes (Node, AbstractNodeFactory) and filters
 * (Filter), gathered by a TagLibraryInterface.
 */

#include <torvo/abstractlocalizer.h>
#include <torvo/abstractnodefactory.h>
#include <torvo/abstracttemplateloader.h>
#include <torvo/cachingloaderdecorator.h>
#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/exception.h>
#include <torvo/filesystemtemplateloader.h>
#include <torvo/filter.h>
#include <torvo/filterexpression.h>
#include <torvo/inmemorytemplateloader.h>
#include <torvo/metaenumvariable.h>
#include <torvo/metatype.h>
#include <torvo/node.h>
#include <torvo/orderedmap.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/qtlocalizer.h>
#include <torvo/rendercontext.h>
#include <torvo/safestring.h>
#include <torvo/sandboxpolicy.h>
#include <torvo/smartsplit.h>
#include <torvo/sourcelocation.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/template.h>
#include <torvo/textnode.h>
#include <torvo/token.h>
#include <torvo/tokenizer.h>
#include <torvo/torvo_export.h>
#include <torvo/util.h>
#include <torvo/variable.h>
#include <torvo/variablenode.h>

#endif // TORVO_TORVO_H
