// g++ 12 at -O2 reports -Wrestrict inside std::string's operator+ for a
// literal followed by a temporary string ("(" + std::string(x)), where
// nothing overlaps: GCC bug 105651. These two marks silence it around the
// code where it hits, and nowhere else; other compilers need nothing.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define FALSE_RESTRICT_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define FALSE_RESTRICT_END _Pragma("GCC diagnostic pop")
#else
#define FALSE_RESTRICT_BEGIN
#define FALSE_RESTRICT_END
#endif
