// SPDX-License-Identifier: MIT
#ifndef TORVO_EXPORT_H
#define TORVO_EXPORT_H

#include <QtCore/qglobal.h>

// Symbols of libtorvo are hidden unless marked with TORVO_EXPORT.
#if defined(TORVO_BUILDING_LIBRARY)
#define TORVO_EXPORT Q_DECL_EXPORT
#else
#define TORVO_EXPORT Q_DECL_IMPORT
#endif

#endif // TORVO_EXPORT_H
