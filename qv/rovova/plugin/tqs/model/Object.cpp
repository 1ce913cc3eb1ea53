#include "qv/rovova/plugin/tqs/model/Object.h"

#include "qv/bxl/osdep/ReleaseAssert.h"
#include "qv/rovova/config/tqs/StoreCalls.h"
#include "qv/rovova/plugin/tqs/model/Class.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/Configuration.h"
#include "qv/rovova/plugin/tqs/model/Monad.h"
#include "qv/rovova/plugin/tqs/model/Project.h"
#include "qv/rovova/plugin/tqs/model/Rovova.h"

#include <map>

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/Object";
/// The read-only property that holds an object's class id.
constexpr uint32_t kClassProperty = 0xE0C10003;
/// What the store's object creation takes besides the class.
constexpr int32_t kCreateFlags = 1;

/// The model's class ids and their types; built on first use and unchanged afterwards.
class TypeMap
{
public:
    static const TypeMap& getInstance()
    {
        static const TypeMap instance;
        return instance;
    }

    Object::Type find(const bxl::Guid& classId) const
    {
        const auto found = m_types.find(classId);
        return found == m_types.end() ? Object::k_Error : found->second;
    }

private:
    TypeMap()
        : m_types{
              {TgrNodeID, Object::k_Node},
              {TgrProcessID, Object::k_Process},
              {TgrConnectionID, Object::k_Connection},
              {TgrRovovaID, Object::k_Rovova},
              {TgrClassID, Object::k_Class},
              {TgrMonadID, Object::k_Monad},
              {TgrSerialPortID, Object::k_SerialPort},
              {TgrClassConfigurationID, Object::k_ClassConfiguration},
              {TgrProjectID, Object::k_Project},
              {TgrFolderID, Object::k_Folder},
          }
    {}

    std::map<bxl::Guid, Object::Type> m_types;
};

/// A new object of class T in the configuration, filled from the source viewed as a T.
template <typename T>
Object CopyAs(const Object& source, Configuration& configuration)
{
    T created(configuration);
    const T view(source);
    T::copy(view, configuration, created);
    return Object(created);
}

} // namespace

Object::Object(ItqsObject* object) : m_interface(std::make_unique<ItqsObjectPtr>(object))
{
    if (!object)
        throw bxl::exception::InvalidArgument(kSource, __LINE__);
    m_id = ConvertStoreFailure(kSource, __LINE__, [&] { return GetID(*m_interface); });
}

Object::Object(Configuration& configuration, const bxl::Guid& classId)
{
    ConvertStoreFailure(kSource, __LINE__, [&] {
        const ItqsStoragePtr& storage = configuration.getStorage();
        ItqsObject* created = nullptr;
        const int32_t status = storage->CreateInstance(classId, kCreateFlags, &created);
        const ItqsObjectPtr holder = Adopt(created);
        CheckStoreResult(status, "ItqsStorage::CreateInstance", storage.get(), IID_ItqsStorage);
        if (!holder)
            throw CtqsException("ItqsStorage::CreateInstance", storage.get(), IID_ItqsStorage, result::kPointer);
        m_interface = std::make_unique<ItqsObjectPtr>(holder);
        m_id = GetID(*m_interface);
    });
}

Object::Object(const Object& other) : m_interface(std::make_unique<ItqsObjectPtr>(*other.m_interface)), m_id(other.m_id)
{}

Object::~Object() = default;

Object& Object::operator=(const Object& other)
{
    *m_interface = *other.m_interface;
    m_id = other.m_id;
    return *this;
}

void Object::swap(Object& other) noexcept
{
    m_interface.swap(other.m_interface);
    m_id.swap(other.m_id);
}

Object::Type Object::getType() const
{
    const TypeMap& types = TypeMap::getInstance();
    // An emptied handle has no store object to ask.
    if (!*m_interface)
        return k_Error;
    try {
        bxl::Guid classId;
        CheckStoreResult((*m_interface)->GetGuid(kClassProperty, &classId), "ItqsObject::GetGuid", m_interface->get(),
                         IID_ItqsObject);
        return types.find(classId);
    } catch (const CtqsException&) {
        return k_StoreFailure;
    }
}

void Object::readID(const Object&, Configuration&, Object& target)
{
    target.m_id = ConvertStoreFailure(kSource, __LINE__, [&] { return GetID(*target.m_interface); });
}

Object Object::copy(const Object& source, Configuration& configuration)
{
    switch (source.getType()) {
    case k_Process: return CopyAs<Process>(source, configuration);
    case k_Connection: return CopyAs<Connection>(source, configuration);
    case k_Rovova: return CopyAs<Rovova>(source, configuration);
    case k_Class: return CopyAs<Class>(source, configuration);
    case k_Monad: return CopyAs<Monad>(source, configuration);
    case k_SerialPort: return CopyAs<SerialPort>(source, configuration);
    case k_ClassConfiguration: return CopyAs<ClassConfiguration>(source, configuration);
    case k_Project: return CopyAs<Project>(source, configuration);
    case k_Folder: return CopyAs<Folder>(source, configuration);
    default: throw TypeError(kSource, __LINE__);
    }
}

void Object::remove()
{
    switch (getType()) {
    case k_Node:
    case k_Folder: Node(*this).removeTree(); break;
    case k_Process: Process(*this).removeTree(); break;
    case k_Monad: Monad(*this).removeTree(); break;
    case k_Project: Project(*this).removeTree(); break;
    case k_Rovova: Rovova(*this).removeTree(); break;
    case k_Connection:
    case k_Class:
    case k_SerialPort:
    case k_ClassConfiguration: Object(*this).removeFromStorage(); break;
    default: throw TypeError(kSource, __LINE__);
    }
    clear();
}

void Object::removeFromStorage()
{
    if (*m_interface) {
        try {
            ItqsStorage* storage = nullptr;
            const int32_t status = (*m_interface)->GetStorage(&storage);
            const ItqsStoragePtr storageHolder = Adopt(storage);
            CheckStoreResult(status, "ItqsObject::GetStorage", m_interface->get(), IID_ItqsObject);
            if (!storageHolder)
                throw CtqsException("ItqsObject::GetStorage", m_interface->get(), IID_ItqsObject, result::kPointer);
            IUnknown* removed = nullptr;
            const int32_t removal = storageHolder->RemoveObject(m_id, &removed);
            Adopt(removed);
            CheckStoreResult(removal, "ItqsStorage::RemoveObject", storage, IID_ItqsStorage);
        } catch (const CtqsException& e) {
            // The caller goes on: the handle is emptied whether or not the store removed the object.
            const TQSException failure = TQSException(e).at(kSource, __LINE__);
            bxl::osdep::ReportUnexpectedException(&failure, kSource, __LINE__);
        }
    }
    clear();
}

void Object::clear()
{
    m_interface->reset();
    m_id = bxl::Guid();
}

} // namespace qv::tagger::config::tqs
