// VyrObjectVisibility.h: VYROBJECT_VISIBLE, the visibility of the point and
// point-list templates.
//
// The libraries are built with hidden symbols. A class template of this
// header-only library would then get one virtual table per shared library
// and one in the program, and the compiler's guess of a point's or list's
// type (a comparison with the address of the table it knows) would fail for
// objects made on the other side. Marked visible, the dynamic linker keeps
// one table for all of them on ELF platforms. Windows DLLs have no shared
// vague-linkage symbols, and there the mark is empty.
//
//   template <class T> class VYROBJECT_VISIBLE TExample { ... };
#pragma once

#if defined(__GNUC__) && !defined(_WIN32) && !defined(__CYGWIN__)
#define VYROBJECT_VISIBLE __attribute__((visibility("default")))
#else
#define VYROBJECT_VISIBLE
#endif
