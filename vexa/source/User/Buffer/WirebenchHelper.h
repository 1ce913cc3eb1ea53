// The bookkeeping behind the Wirebench host's variants of the exports: the interfaces the host opened, with their
// buffer list and the host images that serve as its buffers or receive pending copies, and the occurrence requests
// whose results the host has still to collect. A stopped host program is cleaned up through the procedure that is
// registered with the host for every tracked interface.
#pragma once

#include "vexa/source/User/Buffer/BufferHold.h"

#include "vexa/VexaTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class BufferList;
class OccurrenceRequest;
template <typename T>
class ModuleWide;

class WirebenchHelper
{
public:
    /// A counted copy of what the driver needs of one host image: its name, its pointer and its first bytes, so that
    /// the pixel buffer can be unmarked even after the host disposed of the image.
    class Image
    {
    public:
        /// Bytes of the host image kept as its header.
        static constexpr size_t kHeaderBytes = 84;

        /// A record with one reference for the caller, or null with the status set. A non-zero external state asks
        /// that the pixel buffer not be marked as external.
        static Image* Create(const WB_GRImage* reference, uintptr_t externalState, int32_t& status);

        void AddRef() { m_count.fetch_add(1, std::memory_order_relaxed); }
        /// The last release unmarks the pixel buffer and destroys the record.
        void Release();

        /// Writes the name into the host string handle of `out` and the image pointer beside it.
        void Export(WB_GRImage* out, int32_t& status) const;
        bool IsThisImage(const WB_GRImage* reference) const;
        void* GetHostImage() const { return m_hostImage; }
        void* GetPixels() const { return m_pixels; }
        /// A 32-bit word of the host image's header as it was when the record was made.
        uint32_t HeaderWord(size_t word) const;

    private:
        friend struct std::default_delete<Image>;
        Image() = default;
        ~Image() = default;
        /// Ends the outside writing of the pixel buffer; the last release does it.
        void Unmark();

        std::atomic<uint32_t> m_count{1};
        void* m_hostImage = nullptr;
        uint8_t m_header[kHeaderBytes] = {};
        void* m_pixels = nullptr;
        uintptr_t m_externalState = 0;
        /// The name as a host string lays it out: a 32-bit length, then the bytes.
        std::vector<uint8_t> m_name;
    };

    /// One counted reference to an image record, possibly empty.
    class ImageReference
    {
    public:
        ImageReference() = default;
        /// Adopts the reference the caller holds.
        explicit ImageReference(Image* image) : m_image(image) {}
        ImageReference(const ImageReference& other);
        ImageReference& operator=(const ImageReference& other);
        ImageReference(ImageReference&& other) noexcept;
        ImageReference& operator=(ImageReference&& other) noexcept;
        ~ImageReference();

        Image* get() const { return m_image; }
        Image* operator->() const { return m_image; }
        explicit operator bool() const { return m_image != nullptr; }
        void reset();

    private:
        Image* m_image = nullptr;
    };

    /// Images by position (entries may be empty), each with the pin that keeps it a buffer of a list, and the set of
    /// their host image pointers.
    class ImageList
    {
    public:
        void SetAt(uint32_t index, ImageReference image, BufferHold pin);
        void Add(ImageReference image);
        ImageReference At(uint32_t index) const;
        /// Removes the first image that is this host image.
        void Remove(const WB_GRImage* reference);
        bool Contains(const void* hostImage) const { return m_hostImages.count(hostImage) != 0; }
        uint32_t Size() const { return static_cast<uint32_t>(m_images.size()); }

    private:
        std::vector<ImageReference> m_images;
        std::vector<BufferHold> m_pins;
        std::set<const void*> m_hostImages;
    };

    struct InterfaceTracking
    {
        uint32_t interfaceId = 0;
        uint32_t bufferListId = 0;
        /// The host images of the list's elements. Each is pinned by this record, by the elements that name its
        /// pixels and by a unit that programmed them; it stays a buffer of a list until the last of them lets go, so
        /// a list that the interface gives up while a unit runs on it keeps its images pinned until that unit lets go.
        ImageList bufferImages;
        ImageList copyImages;
        bool extracted = false;

        uint32_t GetInterface() const { return interfaceId; }
        uint32_t GetBufList() const { return bufferListId; }
    };

    /// The module's helper: built before the module's first event.
    static WirebenchHelper& Get();
    static void Build();
    /// Destroys the helper at unload, once no pool worker can reach it any more.
    static void Destroy();

    ~WirebenchHelper();
    WirebenchHelper(const WirebenchHelper&) = delete;
    WirebenchHelper& operator=(const WirebenchHelper&) = delete;

    // Interfaces and their buffer list.
    void TrackInterface(uint32_t interfaceId, int32_t& status);
    void UntrackInterface(uint32_t interfaceId);
    /// The interface was closed without the host's close: it is no longer tracked, and its list stays the caller's,
    /// to dispose of by its id; the list's elements and the units on it pin its images while they name them.
    void InterfaceClosed(uint32_t interfaceId);
    /// InterfaceClosed for every tracked interface that is no longer open, after a call that closed interfaces
    /// without naming them.
    void ForgetClosedInterfaces();
    void AssociateBufList(uint32_t interfaceId, uint32_t bufferListId, int32_t& status);
    /// The interface's list id, 0 when it is not tracked.
    uint32_t GetBufList(uint32_t interfaceId);
    /// The interface's list id, which the interface forgets with its images' pins; 0 when it is not tracked. A unit
    /// may still hold the list and its board write into the pixels of its images: its elements and that unit pin
    /// them until they let go.
    uint32_t DetachBufList(uint32_t interfaceId);
    ImageReference GetImageForBuffer(uint32_t bufferListId, uint32_t index, int32_t& status);
    bool IsImageInBufList(uint32_t bufferListId, const WB_GRImage* reference, int32_t& status);
    /// The pin of a host image that a call reshapes or copies into, or that becomes a list buffer: 0xBFF60106 while
    /// anything else pins it, a list, a unit or another such call.
    static BufferHold PinHostImage(const WB_GRImage* reference, int32_t& status);
    /// Gives one element of the session's list a buffer: a driver buffer, or the pixels of the host image when the
    /// session acquires into system memory. `claim` is the image's pin that a caller which reshaped the image took
    /// before; without one the image is pinned here. Returns the normalised status.
    int32_t ConfigureBuffer(uint32_t sessionId, uint32_t index, const WB_GRImage* reference, uint32_t itemValue,
                            uint32_t command, uintptr_t externalState, BufferHold claim);
    void EnsureEqualBorders(uint32_t interfaceId, int32_t& status);
    bool IsBufferExtracted(uint32_t interfaceId, int32_t& status);
    void SetBufferExtracted(uint32_t interfaceId, bool extracted, int32_t& status);
    /// Reserves a host image as the destination of one pending copy; true when this call made the reservation.
    bool ReserveCopyImage(uint32_t interfaceId, const WB_GRImage* reference, uint32_t width, uint32_t height,
                          uint32_t rowPixels, uint32_t imageType, int32_t& status);
    /// Ends the reservation that ReserveCopyImage made.
    void EndCopyReservation(uint32_t interfaceId, const WB_GRImage* reference, int32_t& status);

    // Pending occurrence requests.
    void AddOccurrenceRequest(OccurrenceRequest* request, int32_t& status);
    /// Fires the request's occurrence when it is still registered and marks it fired when it keeps its result; with
    /// `unregister` (and no result kept) the entry goes. False when the request is no longer registered.
    bool FireOccurrence(OccurrenceRequest* request, bool unregister);
    /// Takes the entry of a request that was never queued.
    void RemoveOccurrenceRequest(OccurrenceRequest* request);
    /// Unregisters the requests queued on the id that keep no result, firing their occurrences first when asked, and
    /// revokes the pins of every write queued on the id's unit: each such request writes nothing and reports
    /// 0xBFF6001E when it runs.
    enum class OnCancel
    {
        Fire,
        Silent
    };
    void CancelOccurrences(uint32_t interfaceId, OnCancel occurrences);
    void GetOccurrenceData(uint32_t occurrence, uint32_t& word1, uint32_t& word2, WB_GRImage* image, int32_t& status);

    /// The procedure registered with the host for a tracked interface; its data is the interface id.
    static int32_t CleanupProc(uintptr_t data);
    void CleanupInterface(uint32_t id);

private:
    friend class ModuleWide<WirebenchHelper>;
    WirebenchHelper() = default;

    struct Pending
    {
        OccurrenceRequest* request;
        bool fired;
    };

    InterfaceTracking* FindInterface(uint32_t interfaceId);
    /// The record of the interface, or null with 0xBFF60015.
    InterfaceTracking* Tracked(uint32_t interfaceId, int32_t& status);
    /// `work(record)` under the lock, or `none` with an error held or the interface not tracked.
    template <typename Result, typename Work>
    Result OnTracked(uint32_t interfaceId, int32_t& status, Result none, Work&& work);
    static bool HaveEqualBorders(const InterfaceTracking& tracking);
    InterfaceTracking* FindList(uint32_t bufferListId);
    /// Keeps the image as the element's buffer with its pin; 0xBFF60089 when the list is no interface's any more.
    void SetBufferImage(uint32_t bufferListId, uint32_t index, ImageReference image, BufferHold pin, int32_t& status);

    mutable std::recursive_mutex m_lock;
    std::vector<InterfaceTracking> m_interfaces;
    std::vector<Pending> m_pending;
};

/// The completion of imgPopScalingAndROIOnFinished_WB: puts back the channel, the two scalings and the region that
/// the saved record of seven words holds, and frees the record.
uint32_t PopScalingAndROI(uint32_t sessionId, int32_t status, uint32_t signal, void* saved);
