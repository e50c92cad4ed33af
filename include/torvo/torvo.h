// SPDX-License-Identifier: MIT
#ifndef TORVO_TORVO_H
#define TORVO_TORVO_H

// Every public header of the library.

#include <torvo/exception.h>
#include <torvo/filter.h>
#include <torvo/metaenumvariable.h>
#include <torvo/metatype.h>
#include <torvo/outputstream.h>
#include <torvo/safestring.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/torvo_export.h>
#include <torvo/util.h>

#endif // TORVO_TORVO_H
