// The configuration store's COM-style interfaces, as the plug-in calls them. The store lives in the modules that the
// store loader binds at run time; every slot keeps its place in the table, so the slots this system never calls are
// declared too and answer "not implemented" unless a store fills them.
#pragma once

#include "qv/bxl/ErrorCodes.h"
#include "qv/bxl/Guid.h"
#include "qv/sarvoXT/IUnknown.h"

#include <cstdint>

namespace qv::tagger::config::tqs {

/// The store's result codes that the plug-in and the store stand-in name.
namespace result {
inline constexpr int32_t kOk = 0;
/// Success with less than was asked for, such as an enumeration that ran out.
inline constexpr int32_t kFalse = 1;
inline constexpr int32_t kNotImplemented = bxl::error::kNotImplemented;
inline constexpr int32_t kNoInterface = bxl::error::kNoInterface;
inline constexpr int32_t kPointer = bxl::error::kNullPointer;
inline constexpr int32_t kFail = bxl::error::kGenericFailure;
inline constexpr int32_t kOutOfMemory = int32_t(0x8007000E);
/// The value kind of the call is not the kind of the property.
inline constexpr int32_t kTypeMismatch = int32_t(0x80020005);
/// No object of that id in the configuration, or no observer of that pointer.
inline constexpr int32_t kNotFound = int32_t(0x80070490);
/// The stored configuration does not read back; the store refuses to open it and leaves it as it is.
inline constexpr int32_t kDamaged = int32_t(0x80070570);
/// The changes could not be made durable; they stay pending in the session.
inline constexpr int32_t kWriteFault = int32_t(0x8007001D);
} // namespace result

} // namespace qv::tagger::config::tqs

class ItqsBlob;
class ItqsStorage;
class ItqsEnumID;
class ItqsObject;

#define QV_TQS_UNUSED_SLOT(n)                                                                                          \
    virtual int32_t Slot##n()                                                                                          \
    {                                                                                                                  \
        return qv::tagger::config::tqs::result::kNotImplemented;                                                       \
    }

/// A store object: properties addressed by 32-bit ids whose top byte names the kind of value.
class ItqsObject : public IUnknown
{
public:
    virtual int32_t GetID(qv::bxl::Guid* id) = 0; // 3
    QV_TQS_UNUSED_SLOT(4)
    QV_TQS_UNUSED_SLOT(5)
    QV_TQS_UNUSED_SLOT(6)
    QV_TQS_UNUSED_SLOT(7)
    QV_TQS_UNUSED_SLOT(8)
    QV_TQS_UNUSED_SLOT(9)
    virtual int32_t SetI32(uint32_t property, int32_t value) = 0;  // 10
    virtual int32_t SetU32(uint32_t property, uint32_t value) = 0; // 11
    virtual int32_t SetF64(uint32_t property, double value) = 0;   // 12
    QV_TQS_UNUSED_SLOT(13)
    virtual int32_t SetString(uint32_t property, const char16_t* text) = 0; // 14
    QV_TQS_UNUSED_SLOT(15)
    virtual int32_t SetReference(uint32_t property, ItqsObject* object) = 0; // 16
    QV_TQS_UNUSED_SLOT(17)
    QV_TQS_UNUSED_SLOT(18)
    QV_TQS_UNUSED_SLOT(19)
    QV_TQS_UNUSED_SLOT(20)
    /// `texts` is null when `count` is 0.
    virtual int32_t SetStringArray(uint32_t property, uint32_t count, const char16_t* const* texts) = 0; // 21
    /// Replaces the property's references; the store takes its own.
    virtual int32_t SetReferenceArray(uint32_t property, uint32_t count, ItqsObject* const* objects) = 0; // 22
    virtual int32_t GetI32(uint32_t property, int32_t* value) = 0;                                        // 23
    virtual int32_t GetU32(uint32_t property, uint32_t* value) = 0;                                       // 24
    virtual int32_t GetF64(uint32_t property, double* value) = 0;                                         // 25
    virtual int32_t GetGuid(uint32_t property, qv::bxl::Guid* value) = 0;                                 // 26
    /// The text is the store's, freed through its free entry point; it may be null.
    virtual int32_t GetString(uint32_t property, char16_t** text) = 0;        // 27
    virtual int32_t GetBlob(uint32_t property, ItqsBlob** blob) = 0;          // 28
    virtual int32_t GetReference(uint32_t property, ItqsObject** object) = 0; // 29
    QV_TQS_UNUSED_SLOT(30)
    QV_TQS_UNUSED_SLOT(31)
    QV_TQS_UNUSED_SLOT(32)
    QV_TQS_UNUSED_SLOT(33)
    /// Capacity 0 and no buffer only count; a buffer is filled with store texts, each freed by the caller, and the
    /// count is written again.
    virtual int32_t GetStringArray(uint32_t property, uint32_t capacity, char16_t** texts, uint32_t* count) = 0; // 34
    /// Each pointer written carries one reference.
    virtual int32_t GetReferenceArray(uint32_t property, uint32_t capacity, ItqsObject** objects,
                                      uint32_t* count) = 0; // 35
    QV_TQS_UNUSED_SLOT(36)
    QV_TQS_UNUSED_SLOT(37)
    QV_TQS_UNUSED_SLOT(38)
    QV_TQS_UNUSED_SLOT(39)
    QV_TQS_UNUSED_SLOT(40)
    QV_TQS_UNUSED_SLOT(41)
    virtual int32_t GetStorage(ItqsStorage** storage) = 0; // 42

protected:
    ~ItqsObject() = default;
};

/// The quicker reference reading of an object, which filters by class.
class ItqsFastObject : public IUnknown
{
public:
    QV_TQS_UNUSED_SLOT(3)
    virtual int32_t GetReferenceArray(uint32_t property, uint32_t capacity, qv::bxl::Guid classId, ItqsObject** objects,
                                      uint32_t* count) = 0; // 4

protected:
    ~ItqsFastObject() = default;
};

/// The byte content of a blob property.
class ItqsBlob : public IUnknown
{
public:
    virtual int32_t SetBytes(uint32_t count, const uint8_t* bytes) = 0; // 3
    /// Capacity 0 and no buffer only tell the size.
    virtual int32_t GetBytes(uint32_t capacity, uint8_t* bytes, uint32_t* count) = 0; // 4

protected:
    ~ItqsBlob() = default;
};

/// An enumeration of object ids.
class ItqsEnumID : public IUnknown
{
public:
    virtual int32_t Next(uint32_t count, qv::bxl::Guid* ids, uint32_t* fetched) = 0; // 3

protected:
    ~ItqsEnumID() = default;
};

/// The objects of one configuration, their changes and their observers.
class ItqsStorage : public IUnknown
{
public:
    QV_TQS_UNUSED_SLOT(3)
    QV_TQS_UNUSED_SLOT(4)
    QV_TQS_UNUSED_SLOT(5)
    QV_TQS_UNUSED_SLOT(6)
    virtual int32_t CreateObjectQuery(qv::bxl::Guid classId, int32_t a, int32_t b, IUnknown** query) = 0; // 7
    QV_TQS_UNUSED_SLOT(8)
    QV_TQS_UNUSED_SLOT(9)
    virtual int32_t AddObserver(uint32_t flags, qv::bxl::Guid classId, IUnknown* observer) = 0; // 10
    virtual int32_t RemoveObserver(IUnknown* observer) = 0;                                     // 11
    /// `result`, when not null, receives an object for the caller to release, or null.
    virtual int32_t Commit(uint32_t flags, IUnknown** result) = 0; // 12
    QV_TQS_UNUSED_SLOT(13)
    QV_TQS_UNUSED_SLOT(14)
    QV_TQS_UNUSED_SLOT(15)
    QV_TQS_UNUSED_SLOT(16)
    virtual int32_t CreateInstance(qv::bxl::Guid classId, int32_t flags, ItqsObject** object) = 0; // 17
    QV_TQS_UNUSED_SLOT(18)
    QV_TQS_UNUSED_SLOT(19)
    virtual int32_t RemoveObject(qv::bxl::Guid id, IUnknown** removed) = 0; // 20
    QV_TQS_UNUSED_SLOT(21)
    virtual int32_t GetObject(qv::bxl::Guid id, ItqsObject** object) = 0; // 22
    QV_TQS_UNUSED_SLOT(23)
    QV_TQS_UNUSED_SLOT(24)
    QV_TQS_UNUSED_SLOT(25)
    QV_TQS_UNUSED_SLOT(26)
    QV_TQS_UNUSED_SLOT(27)
    QV_TQS_UNUSED_SLOT(28)
    QV_TQS_UNUSED_SLOT(29)
    virtual int32_t EnumObjects(IUnknown* query, ItqsEnumID** ids) = 0; // 30

protected:
    ~ItqsStorage() = default;
};

/// The transaction lock that the clients of one store share.
class ItqsSynchronizedConfiguration : public IUnknown
{
public:
    /// Non-zero in `allowed` when this client may transact now; a grant holds until the transaction completes.
    virtual int32_t CanClientTransact(int32_t* allowed) = 0; // 3
    virtual int32_t ClientTransactionComplete() = 0;         // 4

protected:
    ~ItqsSynchronizedConfiguration() = default;
};

/// The configuration that the store hands a client; its other interfaces are reached through `QueryInterface`.
class ItqsConfiguration3 : public IUnknown
{
public:
    /// The id of this client's session: the source that the notification batches of its commits carry.
    virtual int32_t GetSessionID(qv::bxl::Guid* id) // 3
    {
        return id ? qv::tagger::config::tqs::result::kNotImplemented : qv::tagger::config::tqs::result::kPointer;
    }

protected:
    ~ItqsConfiguration3() = default;
};

/// A class of the store's schema; the store's own, never made by its clients.
class ItqsClass : public IUnknown
{
protected:
    ~ItqsClass() = default;
};

/// What an observer of a storage is told. A commit reaches every observer as one batch; objects are handed out in the
/// observer's own session and are the observer's to reference while it uses them.
class ItqsStorageObserver : public IUnknown
{
public:
    virtual int32_t BeginNotifications(uint32_t flags) = 0;                                           // 3
    virtual int32_t EndNotifications(uint32_t flags) = 0;                                             // 4
    virtual int32_t NotifyStorageCommitted(ItqsStorage* storage) = 0;                                 // 5
    virtual int32_t NotifyObjectAdded(ItqsStorage* storage, ItqsObject* object) = 0;                  // 6
    virtual int32_t NotifyObjectRemoved(ItqsStorage* storage, qv::bxl::Guid id, ItqsEnumID* ids) = 0; // 7
    /// `properties` lists the `count` property ids that the commit changed.
    virtual int32_t NotifyObjectCommitted(ItqsStorage* storage, ItqsObject* object, uint32_t count,
                                          uint32_t* properties) = 0; // 8

protected:
    ~ItqsStorageObserver() = default;
};

class ItqsStorageObserver2 : public ItqsStorageObserver
{
public:
    virtual int32_t NotifyClassNotFound(ItqsStorage* storage, qv::bxl::Guid classId, ItqsClass** found) = 0; // 9
    virtual int32_t NotifyObjectRemoving(ItqsStorage* storage, ItqsObject* object) = 0;                      // 10
    virtual int32_t NotifyClassesUpgraded(ItqsStorage* storage, uint32_t from, uint32_t to) = 0;             // 11

protected:
    ~ItqsStorageObserver2() = default;
};

/// A batch is bracketed by the session id of the commit that caused it.
class ItqsStorageObserver3 : public ItqsStorageObserver2
{
public:
    virtual int32_t BeginNotifications3(qv::bxl::Guid source) = 0; // 12
    virtual int32_t EndNotifications3(qv::bxl::Guid source) = 0;   // 13

protected:
    ~ItqsStorageObserver3() = default;
};

#undef QV_TQS_UNUSED_SLOT

// The interface ids, fixed by the store.
inline constexpr qv::bxl::Guid IID_ItqsObject{
    0xF43DF302, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr qv::bxl::Guid IID_ItqsFastObject{
    0x9524E331, 0x1E94, 0x48F9, {0x9F, 0xD5, 0x53, 0xED, 0x34, 0x71, 0x9F, 0x00}};
inline constexpr qv::bxl::Guid IID_ItqsStorage{
    0xF43DF304, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr qv::bxl::Guid IID_ItqsEnumID{
    0xF43DF307, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr qv::bxl::Guid IID_ItqsBlob{
    0x1E1D57D1, 0x2B2D, 0x11D3, {0x80, 0x01, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr qv::bxl::Guid IID_ItqsSynchronizedConfiguration{
    0xD6DE0D39, 0x16A8, 0x47DA, {0x84, 0x8C, 0xDD, 0x2D, 0xDA, 0x76, 0xD8, 0x23}};
inline constexpr qv::bxl::Guid IID_ItqsConfiguration3{
    0x764991A6, 0xC499, 0x4885, {0x9F, 0x68, 0x8C, 0xCB, 0x37, 0xB2, 0x02, 0xF2}};
inline constexpr qv::bxl::Guid IID_ItqsStorageObserver{
    0xF43DF305, 0xFF3D, 0x11D2, {0xBF, 0xF4, 0x00, 0x60, 0x97, 0xB7, 0x80, 0x02}};
inline constexpr qv::bxl::Guid IID_ItqsStorageObserver2{
    0x3B5E96D1, 0xE0F0, 0x11D4, {0xAA, 0x68, 0x00, 0x50, 0x04, 0xD1, 0x31, 0xEE}};
inline constexpr qv::bxl::Guid IID_ItqsStorageObserver3{
    0xC5732C41, 0xA660, 0x4D11, {0x9E, 0x87, 0x74, 0xE6, 0xAE, 0xBE, 0xC1, 0xB7}};

namespace qv::tagger::config::tqs {

// Holders of one reference each.
using ItqsObjectPtr = ComPtr<ItqsObject>;
using ItqsFastObjectPtr = ComPtr<ItqsFastObject>;
using ItqsBlobPtr = ComPtr<ItqsBlob>;
using ItqsStoragePtr = ComPtr<ItqsStorage>;
using ItqsSynchronizedConfigurationPtr = ComPtr<ItqsSynchronizedConfiguration>;
using ItqsConfiguration3Ptr = ComPtr<ItqsConfiguration3>;
using ItqsEnumIDPtr = ComPtr<ItqsEnumID>;
using IUnknownPtr = ComPtr<IUnknown>;

/// A holder of the one reference that a store call handed over.
template <typename T>
ComPtr<T> Adopt(T* handedOver)
{
    ComPtr<T> holder(handedOver);
    if (handedOver)
        handedOver->Release();
    return holder;
}

} // namespace qv::tagger::config::tqs
