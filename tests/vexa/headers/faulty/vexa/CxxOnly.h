/* A public header that a C program cannot read. */
#ifndef VEXA_CXX_ONLY_H
#define VEXA_CXX_ONLY_H

namespace vexa {
inline int Answer()
{
    return 42;
}
} // namespace vexa

#endif
