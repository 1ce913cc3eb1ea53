// The lists that the file, camera-attribute and diagnostics commands return: camera files, interface files, the
// flattened camera-attribute tree and plain lists of names.
#pragma once

#include "vexacfgs/source/ConfigSession/SuperKSLString.h"

#include <vector>

/// On the stream: three little-endian words, then the three text blocks as they are (1548 bytes).
struct CameraFileData
{
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t flags = 0;
    char fileName[512] = {};
    char manufacturer[512] = {};
    char model[512] = {};
};

/// On the stream: three little-endian words, then the name block as it is (524 bytes).
struct InterfaceFileData
{
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    /// 1 when the interface file carries the serial number asked for.
    uint32_t flags = 0;
    char name[512] = {};
};

/// One node of the camera-attribute tree. It travels as its 832 bytes reversed as one number, so the fields come
/// last first, each number least-significant byte first and each text last byte first.
struct CameraAttribute
{
    uint32_t id = 0;
    uint32_t owner = 0;
    uint32_t level = 0;
    /// 0 numeric, 1 string, 2 a value of a string attribute.
    uint32_t kind = 0;
    char name[256] = {};
    uint32_t numberOfValues = 0;
    char currentText[256] = {};
    uint32_t alignment1 = 0;
    double currentNumber = 0;
    double minimum = 0;
    double maximum = 0;
    double increment = 0;
    uint32_t precision = 0;
    char units[256] = {};
    uint32_t alignment2 = 0;
};

inline constexpr size_t kCameraFileDataWireSize = 1548;
inline constexpr size_t kInterfaceFileDataWireSize = 524;
inline constexpr size_t kCameraAttributeWireSize = 832;

/// A count, the records, then the list's extra word. Text fields loaded from a peer always end in a NUL.
template <typename Record>
class RecordList : public std::vector<Record>
{
public:
    virtual ~RecordList() = default;

    ConfigStatus Save(ByteStream_struct& stream) const;
    /// After a failing record those before it stay, and the extra word keeps its value.
    ConfigStatus Load(ByteStream_struct& stream);
    /// Copies the first records that fit into the caller's array (`*count` on entry is its room, on return the
    /// number copied), or with a null array gives the number held. kCfgErrBadPointer without `count`.
    ConfigStatus Save(Record* records, uint32_t* count, uint32_t* extra) const;

    /// The server never sets it; it travels and is handed out.
    uint32_t extraValue = 0;
};

using CameraFileDataList = RecordList<CameraFileData>;
using InterfaceFileDataList = RecordList<InterfaceFileData>;
using CameraAttributeList = RecordList<CameraAttribute>;

extern template class RecordList<CameraFileData>;
extern template class RecordList<InterfaceFileData>;
extern template class RecordList<CameraAttribute>;

/// A count, then the strings; nothing after them.
class StringList : public std::vector<SuperKSLString>
{
public:
    virtual ~StringList() = default;

    ConfigStatus Save(ByteStream_struct& stream) const;
    ConfigStatus Load(ByteStream_struct& stream);
};

/// Lists that no engine of this server fills: they travel as an empty list, and a peer's list that is not empty
/// cannot be read.
class EmptyList
{
public:
    virtual ~EmptyList() = default;
    ConfigStatus Save(ByteStream_struct& stream) const;
    ConfigStatus Load(ByteStream_struct& stream);
};

class CameraVideoModeList : public EmptyList
{};
class CameraFeatureList : public EmptyList
{};
