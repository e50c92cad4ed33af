// SPDX-License-Identifier: MIT
#ifndef TORVO_TORVO_H
#define TORVO_TORVO_H

// Every public header of the library.

#include <torvo/abstractlocalizer.h>
#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/filter.h>
#include <torvo/metaenumvariable.h>
#include <torvo/metatype.h>
#include <torvo/outputstream.h>
#include <torvo/qtlocalizer.h>
#include <torvo/rendercontext.h>
#include <torvo/safestring.h>
#include <torvo/torvo_export.h>
#include <torvo/util.h>

#endif // TORVO_TORVO_H
