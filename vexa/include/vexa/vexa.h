/* The public interface of the image-acquisition driver: its types, status codes, attribute ids and exports.
 * Valid C and C++. Each family of exports has its header, declared between VEXA_BEGIN_DECLS and VEXA_END_DECLS with
 * VEXA_API (VexaTypes.h). */
#ifndef VEXA_VEXA_H
#define VEXA_VEXA_H

#include "vexa/VexaAcquisition.h"
#include "vexa/VexaAttributes.h"
#include "vexa/VexaBoardAccess.h"
#include "vexa/VexaCameraModel.h"
#include "vexa/VexaEnums.h"
#include "vexa/VexaHost.h"
#include "vexa/VexaStatus.h"
#include "vexa/VexaTypes.h"

#endif
