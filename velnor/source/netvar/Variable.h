// A network variable: one engine buffer joined to one server item, read (server to engine) or written (engine to
// server), as a FIFO or a single point.
#pragma once

#include "hosts/wirebench/NetBuffers.h"
#include "qv/bxl/StringBase.h"
#include "velnor/source/netvar/NetVarCodes.h"
#include "velnor/source/netvar/SarvoSubscription.h"

#include <cstdint>
#include <memory>

class VarData;

/// Bytes of one value of the data type code: 64 bits, so that no count can wrap it.
uint64_t VariableTypeSize(uint32_t type, uint32_t p1, uint32_t p2);

/// The engine's timestamp for a FILETIME; nothing when either pointer is null.
void FileTimeToWBTime(wirebench::WBTime* out, const _FILETIME* in);

/// The engine's calls for one kind of buffer: FIFO or single point.
struct EngineBuffer
{
    int32_t (*storeErrorCode)(uint32_t ref1, uint32_t ref2, int32_t code);
    int32_t (*remove)(uint32_t ref1, uint32_t ref2);
};
inline constexpr EngineBuffer kFifoBuffer{WBNBFIFOWriteStoredErrorCode, WBNBFIFODelete};
inline constexpr EngineBuffer kSinglePointBuffer{WBNBSinglePointWriteStoredErrorCode, WBNBSinglePointDelete};

class Variable
{
public:
    virtual ~Variable();
    virtual int32_t Init();
    /// Releases the subscription and the staging buffer, then deletes the engine's buffer.
    virtual void Shutdown();
    virtual void WriteToNBStructure(const VarData* value, const _FILETIME* time) = 0;
    /// Stores the code in the engine's buffer.
    virtual void WriteErrorCode(int32_t code);

    void UpdateQuality(uint64_t quality, uint32_t status);
    /// The id under which the client names this variable in its callbacks.
    int32_t handle() const { return m_handle; }
    uint32_t size() const { return m_size; }

protected:
    Variable(const EngineBuffer& engine, const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2,
             uint32_t type, uint32_t p1, uint32_t p2);

    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_size;
    uint32_t m_typeParam1;
    uint32_t m_typeParam2;
    uint32_t m_type;
    uint32_t m_bufferRef1;
    uint32_t m_bufferRef2;
    SarvoSubscription m_subscription;
    qv::bxl::WideString m_url;
    uint32_t m_qualityHigh = 0;
    uint32_t m_qualityLow = 0;
    int32_t m_qualityStatus = 0;
    /// Whether the type code fits the 32-bit size that the engine's functions take.
    bool m_sizeFits;

    const EngineBuffer& m_engine;

private:
    int32_t m_handle;
};

class ReadVariable : public Variable
{
public:
    int32_t Init() override;

protected:
    ReadVariable(const EngineBuffer& engine, const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2,
                 uint32_t type, bool timestamps, uint32_t p1, uint32_t p2);
    /// The given value and time, or else the subscription's; false when no value was to be had. `wbTime` is left
    /// as it was when no time was.
    bool GetValueAndTime(const VarData* value, const _FILETIME* time, VarData& localValue, wirebench::WBTime& wbTime);
    /// Writes the value into the staging buffer and the time into `wbTime`; false when there is no value to store.
    bool Stage(const VarData* value, const _FILETIME* time, wirebench::WBTime& wbTime);

    bool m_timestamps;
};

class FifoReadVariable : public ReadVariable
{
public:
    FifoReadVariable(const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2, uint32_t type,
                     bool timestamps, uint32_t p1, uint32_t p2);
    void WriteToNBStructure(const VarData* value, const _FILETIME* time) override;
    /// A good quality during an overflow shows the overflow warning instead of its code.
    void WriteErrorCode(int32_t code) override;
    void SetOverflowed(bool overflowed);

private:
    void RefreshStoredError();

    bool m_overflowed = false;
    int32_t m_lastCode = 0;
};

class SPReadVariable : public ReadVariable
{
public:
    SPReadVariable(const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2, uint32_t type,
                   bool timestamps, uint32_t p1, uint32_t p2);
    void WriteToNBStructure(const VarData* value, const _FILETIME* time) override;
};

class WriteVariable : public Variable
{
public:
    int32_t Init() override;
    void Shutdown() override;
    void WriteToNBStructure(const VarData*, const _FILETIME*) override {}
    /// Passes on what the engine wrote into its buffer since the last call.
    virtual void ReadFromNBStructure() = 0;

protected:
    WriteVariable(const EngineBuffer& engine, const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2,
                  uint32_t type, uint32_t p1, uint32_t p2, uint32_t requestParam1, uint32_t requestParam2);
    /// Converts the staging buffer and writes it to the server.
    void WriteStaged();

    uint32_t m_requestParam2;
    uint32_t m_requestParam1;
};

class FifoWriteVariable : public WriteVariable
{
public:
    FifoWriteVariable(const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2, uint32_t type,
                      uint32_t p1, uint32_t p2, uint32_t requestParam1, uint32_t requestParam2);
    void ReadFromNBStructure() override;
};

class SPWriteVariable : public WriteVariable
{
public:
    SPWriteVariable(const qv::bxl::WideString& url, uint32_t bufferRef1, uint32_t bufferRef2, uint32_t type,
                    uint32_t p1, uint32_t p2, uint32_t requestParam1, uint32_t requestParam2);
    void ReadFromNBStructure() override;
};
