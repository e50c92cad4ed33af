// SPDX-License-Identifier: MIT
#ifndef TORVO_SMARTSPLIT_P_H
#define TORVO_SMARTSPLIT_P_H

#include <torvo/smartsplit.h>

/*
 * smartSplit(), declared in the public header, splits tag content into
 * words at white space (ASCII space, tab, line feed, vertical tab, form
 * feed, carriage return), keeping quoted sections
 * whole. A word is the longest run without white space that holds at least
 * one closed quoted section ("..." or '...', a backslash escaping any
 * character but a line feed, white space allowed inside), with unquoted
 * characters around and between the sections; failing that, any run of
 * non-white-space characters. Quotes stay in the words.
 */

#endif // TORVO_SMARTSPLIT_P_H
