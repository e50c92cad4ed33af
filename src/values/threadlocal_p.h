// SPDX-License-Identifier: MIT
#ifndef TORVO_THREADLOCAL_P_H
#define TORVO_THREADLOCAL_P_H

/*
 * For the library's few thread-local variables that every render reads:
 * with the initial-exec model an access is one load relative to the thread
 * pointer, where a shared library's default model calls __tls_get_addr.
 * The variables take a few bytes of the static TLS block, which the dynamic
 * loader also keeps room for when the library is loaded with dlopen().
 * Such a variable must be constant-initialized (no guard to check).
 */
#if defined(__GNUC__) && defined(__ELF__)
#define TORVO_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define TORVO_FAST_TLS
#endif

#endif // TORVO_THREADLOCAL_P_H
