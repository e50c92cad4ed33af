// SPDX-License-Identifier: MIT
#ifndef TORVO_TORVO_H
#define TORVO_TORVO_H

// Every public header of the library.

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
