// A store object with a few properties in memory and answers a test can make fail.
#pragma once

#include "qv/rovova/config/tqs/StoreInterfaces.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace test {

// A blob held in memory. A negative `getResult` or `setResult` makes the matching call fail before
// it touches anything, so a test can check what a failure leaves behind.
class FakeBlob final : public ItqsBlob
{
public:
    int32_t QueryInterface(const qv::bxl::Guid&, void** object) override
    {
        *object = nullptr;
        return qv::tagger::config::tqs::result::kNoInterface;
    }
    uint32_t AddRef() override { return ++references; }
    // Only counts and never deletes, so a fake can live on the stack or inside another object. One
    // release too many wraps the count to 4294967295 instead of freeing anything.
    uint32_t Release() override { return --references; }
    int32_t SetBytes(uint32_t count, const uint8_t* data) override
    {
        if (setResult < 0)
            return setResult;
        // Replaces the whole content; a count of zero empties the blob.
        bytes.assign(data, data + count);
        return 0;
    }
    int32_t GetBytes(uint32_t capacity, uint8_t* data, uint32_t* count) override
    {
        if (getResult < 0)
            return getResult;
        *count = uint32_t(bytes.size());
        // A null `data` only asks for the size. `count` is the full size even when less fits: with
        // 3 bytes stored and a capacity of 2, two are copied and 3 is reported.
        if (data)
            std::memcpy(data, bytes.data(), std::min<size_t>(capacity, bytes.size()));
        return 0;
    }

    uint32_t references = 1;
    std::vector<uint8_t> bytes;
    int32_t getResult = 0;
    int32_t setResult = 0;
};

/// Offers the fast interface when `offerFast` is set.
class FakeObject final : public ItqsObject, public ItqsFastObject
{
public:
    int32_t QueryInterface(const qv::bxl::Guid& id, void** object) override
    {
        *object = nullptr;
        if (id != IID_ItqsFastObject || !offerFast)
            return qv::tagger::config::tqs::result::kNoInterface;
        *object = static_cast<ItqsFastObject*>(this);
        // Both interfaces share this one count, so a release through either pointer balances it.
        AddRef();
        return 0;
    }
    // The fast overload only adds the class id; the overload without it does the work, so
    // `capacities` grows for a fast call that succeeds as well.
    int32_t GetReferenceArray(uint32_t property, uint32_t capacity, qv::bxl::Guid classId, ItqsObject** buffer,
                              uint32_t* count) override
    {
        // Noted before the failure check, so a test can see that the fast way was tried even when
        // it was refused.
        fastClasses.push_back(classId);
        if (fastResult < 0)
            return fastResult;
        return GetReferenceArray(property, capacity, buffer, count);
    }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }

    int32_t GetID(qv::bxl::Guid* id) override
    {
        *id = qv::bxl::Guid();
        return 0;
    }
    int32_t SetI32(uint32_t property, int32_t value) override { return Set(property, value); }
    // Keeps the bit pattern: 4294967295 is stored as -1 and GetU32 turns it back.
    int32_t SetU32(uint32_t property, uint32_t value) override { return Set(property, int32_t(value)); }
    // With `failure` at zero this and the next two setters report success but store nothing.
    int32_t SetF64(uint32_t, double) override { return failure; }
    int32_t SetString(uint32_t, const char16_t*) override { return failure; }
    int32_t SetReference(uint32_t, ItqsObject*) override { return failure; }
    int32_t SetStringArray(uint32_t, uint32_t count, const char16_t* const* array) override
    {
        // The texts are recorded even when the call then answers with a failure, unlike the
        // numbers in Set.
        texts.clear();
        for (uint32_t i = 0; i < count; ++i)
            texts.emplace_back(array[i]);
        // Tells a null array from an array without entries, which the empty `texts` alone could
        // not.
        textsPassed = array != nullptr;
        return failure;
    }
    int32_t SetReferenceArray(uint32_t, uint32_t count, ItqsObject* const* objects) override
    {
        // One entry for each call, so a test can see how references were split over several calls.
        setReferenceCalls.emplace_back(objects, objects + count);
        setReferenceBuffers.push_back(objects != nullptr);
        return failure;
    }
    // A property that was never set reads as 0, because the map's index operator creates the
    // missing entry. The value is written even when the answer is a failure.
    int32_t GetI32(uint32_t property, int32_t* value) override
    {
        *value = numbers[property];
        return failure;
    }
    int32_t GetU32(uint32_t property, uint32_t* value) override
    {
        *value = uint32_t(numbers[property]);
        return failure;
    }
    int32_t GetF64(uint32_t, double*) override { return failure; }
    int32_t GetGuid(uint32_t, qv::bxl::Guid*) override { return failure; }
    int32_t GetString(uint32_t, char16_t** text) override
    {
        *text = nullptr;
        return failure;
    }
    // Obeys `blobResult` and ignores `failure`, so a test can fail the blob without failing the
    // other properties.
    int32_t GetBlob(uint32_t, ItqsBlob** out) override
    {
        *out = nullptr;
        if (blobResult < 0)
            return blobResult;
        // The caller gets a reference to the member itself; the blob's count is back at 1 once the
        // caller has released it.
        blob.AddRef();
        *out = &blob;
        return 0;
    }
    int32_t GetReference(uint32_t, ItqsObject** object) override
    {
        *object = reference;
        if (reference)
            reference->AddRef();
        return failure;
    }
    /// Texts handed out as the store does, from the C heap.
    int32_t GetStringArray(uint32_t, uint32_t capacity, char16_t** buffer, uint32_t* count) override
    {
        // Shows how a caller sizes its buffer: a first call with capacity 0 asks for the count, a
        // later one fetches.
        capacities.push_back(capacity);
        *count = uint32_t(texts.size());
        for (uint32_t i = 0; buffer && i < std::min<uint32_t>(capacity, *count); ++i) {
            const std::u16string& text = texts[i];
            // One unit more for the terminator: "beta" takes 5 units, 10 bytes. The caller owns
            // the memory and has to free it.
            buffer[i] = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
            std::memcpy(buffer[i], text.c_str(), (text.size() + 1) * sizeof(char16_t));
        }
        return failure;
    }
    /// Each pointer written carries a reference.
    int32_t GetReferenceArray(uint32_t, uint32_t capacity, ItqsObject** buffer, uint32_t* count) override
    {
        capacities.push_back(capacity);
        *count = uint32_t(references_.size());
        // A null buffer skips the loop, so a call that only counts adds no references.
        for (uint32_t i = 0; buffer && i < std::min<uint32_t>(capacity, *count); ++i) {
            buffer[i] = references_[i];
            buffer[i]->AddRef();
        }
        return failure;
    }
    int32_t GetStorage(ItqsStorage** storage) override
    {
        *storage = nullptr;
        return failure;
    }

    int32_t Set(uint32_t property, int32_t value)
    {
        // Checked first, so a refused write leaves the old number in place.
        if (failure < 0)
            return failure;
        numbers[property] = value;
        return 0;
    }

    uint32_t references = 1;
    // The answer shared by the calls that have no result of their own; negative means failure.
    int32_t failure = 0;
    int32_t blobResult = 0;
    std::map<uint32_t, int32_t> numbers;
    std::vector<std::u16string> texts;
    bool textsPassed = false;
    std::vector<uint32_t> capacities;
    FakeBlob blob;
    ItqsObject* reference = nullptr;
    // Not owned: the test keeps these objects alive. `references` without the underscore is this
    // object's own count.
    std::vector<ItqsObject*> references_;
    std::vector<std::vector<ItqsObject*>> setReferenceCalls;
    /// Whether each of those calls was given an array, also for no references.
    std::vector<bool> setReferenceBuffers;
    bool offerFast = false;
    int32_t fastResult = 0;
    std::vector<qv::bxl::Guid> fastClasses;
};

} // namespace test
