/* A public header that compiles, but only with a warning of the strict standard: C's enumerators are ints. */
#ifndef VEXA_PEDANTIC_H
#define VEXA_PEDANTIC_H

enum
{
    kVexaBeyondInt = 0xBFF60001
};

#endif
