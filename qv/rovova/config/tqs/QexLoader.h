// The store loader: loads the store modules from the system folder, binds their entry points by name and counts the
// starts of the store library. One lock serialises it; the store's own calls run outside that lock except
// `tqsInitialize` and `tqsFinalize`.
#pragma once

#include "qv/rovova/config/tqs/StoreEntryPoints.h"

namespace qv::tagger::config::tqs {

/// Starts the store library (counted up to a ceiling). A library whose modules or start entry point are missing
/// answers 0x80004005, and the next start tries the load again.
int32_t QexInitialize();
/// The start that brings the count to 0 finalises the store and unloads its modules. 0x80004005 when not started.
int32_t QexFinalize();
/// `status` (may be null) gets the store's result, 0x80004003 for a null block, 0x80004005 when the entry point is
/// missing or the store answers success without a configuration.
ItqsConfiguration3* QexGetConfigurationEx(const QexParameterBlock* block, int32_t* status);
ItqsConfiguration3* QexGetConfiguration(uint32_t a, uint32_t b, int32_t* status);
ItqsConfiguration3* QexGetConfiguration(uint32_t a, uint32_t b);
/// Gives back a buffer that the store handed out.
void QexFree(void* buffer);
char16_t* QexU32ToString(uint32_t value);
/// All-zero fields when the entry point is missing.
bxl::Guid QexGuidFromString(const char16_t* text);
char16_t* QexGuidToString(const bxl::Guid* id);
bool QexModulesLoaded();

const char* QexGetCurrentCommand();
const char* QexGetCurrentPath();
/// The empty text, never null, while nothing is known.
const char* QexGetCurrentVersion();
const char* QexGetInstallCommand();
const char* QexGetInstallPath();
const char* QexGetInstallVersion();
const char* QexGetTqsCurrentPath();
const char* QexGetTqsCurrentVersion();
const char* QexGetTqsInstallPath();
const char* QexGetTqsInstallVersion();

/// The all-zero identifier that a missing `tqsGuidFromString` answers.
inline constexpr bxl::Guid GUID_NULL{0, 0, 0, {}};

/// Where the store modules are read from.
inline constexpr const char* kStoreModuleFolder = "/c/qv-rt/system";
inline constexpr const char* kStoreModule = "tqs.out";
inline constexpr const char* kStoreUtilsModule = "tqsutils.out";

} // namespace qv::tagger::config::tqs
