/* The public header must stay valid C. */
#include "vexa/vexa.h"

int32_t vexaPublicHeaderCheck(void)
{
    ConfigurationInfo info = {sizeof(ConfigurationInfo)};
    return (int32_t)info.structSize + kErrOutOfMemory + kAttrBoardType;
}
