// The Wirebench host's INI files: an object read whole from a file on the controller's disk, changed in memory and
// written back whole. Section and key names match without regard to ASCII case; values are kept as text.
#pragma once

#include "platform/util/Export.h"

#include <cstdint>

struct IniObject;
using IniHandle = IniObject*;

/// The results the calls answer.
inline constexpr int32_t kIniFileOk = 0;      ///< a read or write of the file that worked
inline constexpr int32_t kIniFileFailed = -1; ///< one that did not
inline constexpr int32_t kIniDone = 1;        ///< a put that stored its value, a get or remove that found its item
inline constexpr int32_t kIniNotDone = 0;

/// `flags` is reserved and must be 0. The object is empty until a file is read into it.
QV_EXPORT IniHandle IniNew(int32_t flags);
QV_EXPORT void IniDispose(IniHandle ini);

/// Replaces the object's content by the file's; on failure the object is left empty.
QV_EXPORT int32_t IniReadFromFile(IniHandle ini, const char* path);
/// Replaces the file whole, or leaves it as it was.
QV_EXPORT int32_t IniWriteToFile(IniHandle ini, const char* path);

QV_EXPORT int32_t IniItemExists(IniHandle ini, const char* section, const char* key);
QV_EXPORT int32_t IniRemoveItem(IniHandle ini, const char* section, const char* key);

/// What a put stores, the next read of the written file gives back. Refused: a control byte other than a tab anywhere
/// (a line break among them); a section name holding ']' or with white space at an end; a key that is empty, holds
/// '=', has white space at an end or begins with ';', '#' or '[' (a comment or a header). A value with white space at
/// an end, or in double quotes of its own, is written in one more pair of double quotes, which a read takes off.
QV_EXPORT int32_t IniPutString(IniHandle ini, const char* section, const char* key, const char* value);
/// Written as "TRUE" or "FALSE".
QV_EXPORT int32_t IniPutBoolean(IniHandle ini, const char* section, const char* key, int32_t value);
QV_EXPORT int32_t IniPutInt(IniHandle ini, const char* section, const char* key, int32_t value);
QV_EXPORT int32_t IniPutUInt(IniHandle ini, const char* section, const char* key, uint32_t value);
QV_EXPORT int32_t IniPutDouble(IniHandle ini, const char* section, const char* key, double value);

/// The object keeps the text; it stays valid until the item changes or the object goes.
QV_EXPORT int32_t IniGetPointerToString(IniHandle ini, const char* section, const char* key, const char** text);
/// The line of the file that the item was read from, for reports on its value; kIniNotDone for an item put since.
QV_EXPORT int32_t IniGetLine(IniHandle ini, const char* section, const char* key, int32_t* line);
/// The name of the section's item at `index` (from 0, in the order read or put), so that a reader of a section can
/// tell the keys it does not know; kIniNotDone past the last. The name stays valid as the text of
/// IniGetPointerToString.
QV_EXPORT int32_t IniGetItemName(IniHandle ini, const char* section, int32_t index, const char** key);
/// TRUE, YES, ON and 1 are true, FALSE, NO, OFF and 0 false, in any case; another text is not a boolean.
QV_EXPORT int32_t IniGetBoolean(IniHandle ini, const char* section, const char* key, int32_t* value);
/// Each answers kIniNotDone, with the value untouched, for a missing item or a text that is not such a number.
QV_EXPORT int32_t IniGetInt(IniHandle ini, const char* section, const char* key, int32_t* value);
QV_EXPORT int32_t IniGetUInt(IniHandle ini, const char* section, const char* key, uint32_t* value);
QV_EXPORT int32_t IniGetDouble(IniHandle ini, const char* section, const char* key, double* value);
