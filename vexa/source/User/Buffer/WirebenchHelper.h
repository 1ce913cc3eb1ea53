// The bookkeeping behind the Wirebench host's variants of the exports: the interfaces the host opened, with their
// buffer list and the host images that serve as its buffers or receive pending copies, and the occurrence requests
// whose results the host has still to collect. A stopped host program is cleaned up through the procedure that is
// registered with the host for every tracked interface.
#pragma once

#include "vexa/VexaTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class BufferList;
class OccurrenceRequest;
class WriteGate;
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

    /// Images by position (entries may be empty) and the set of their host image pointers.
    class ImageList
    {
    public:
        void SetAt(uint32_t index, ImageReference image);
        void Add(ImageReference image);
        ImageReference At(uint32_t index) const;
        /// Empties the entry at the index and gives back what it held.
        ImageReference Take(uint32_t index);
        /// Removes the first image that is this host image.
        void Remove(const WB_GRImage* reference);
        bool Contains(const void* hostImage) const { return m_hostImages.count(hostImage) != 0; }
        uint32_t Size() const { return static_cast<uint32_t>(m_images.size()); }

    private:
        std::vector<ImageReference> m_images;
        std::set<const void*> m_hostImages;
    };

    struct InterfaceTracking
    {
        uint32_t interfaceId = 0;
        uint32_t bufferListId = 0;
        /// The list itself, counted from its association on: a dispose of its id alone leaves it to the units that
        /// still hold it, and a detach must find it to keep its images buffers of a list.
        BufferList* list = nullptr;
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
    /// The interface was closed without the host's close: its hold on its list goes to the detached lists, whose
    /// images stay buffers of a list while a unit holds it, and the list goes with its id. The interface is no longer
    /// tracked.
    void InterfaceClosed(uint32_t interfaceId);
    /// InterfaceClosed for every tracked interface that is no longer open, after a call that closed interfaces
    /// without naming them.
    void ForgetClosedInterfaces();
    void AssociateBufList(uint32_t interfaceId, uint32_t bufferListId, int32_t& status);
    /// The interface's list id, 0 when it is not tracked; with `detach` the interface forgets the list. A unit may
    /// still hold a detached list and its board write into the pixels of its images, so those images stay buffers of
    /// a list (`IsImageInAnyBufList`) until the last hold on that list is gone.
    uint32_t GetBufList(uint32_t interfaceId, bool detach, int32_t& status);
    /// Lets go of the detached lists that nothing else holds any more, with their images, outside the lock: the
    /// last release of a list drops its buffers' holds.
    void DropUnheldLists();
    ImageReference GetImageForBuffer(uint32_t bufferListId, uint32_t index, bool remove, int32_t& status);
    void* SetBufferImage(uint32_t bufferListId, uint32_t index, ImageReference image, int32_t& status);
    bool IsImageInBufList(uint32_t bufferListId, const WB_GRImage* reference, int32_t& status);
    /// Whether the host image is a buffer of the list of any interface, whichever board acquires into it and whether
    /// or not it runs: such an image is not reshaped or written by anyone else.
    bool IsImageInAnyBufList(const WB_GRImage* reference);
    /// Gives one element of the session's list a buffer: a driver buffer, or the pixels of the host image when the
    /// session acquires into system memory. Returns the normalised status.
    int32_t ConfigureBuffer(uint32_t sessionId, uint32_t index, const WB_GRImage* reference, uint32_t itemValue,
                            uint32_t command, uintptr_t externalState);
    void EnsureEqualBorders(uint32_t interfaceId, int32_t& status);
    bool IsBufferExtracted(uint32_t interfaceId, int32_t& status);
    void SetBufferExtracted(uint32_t interfaceId, bool extracted, int32_t& status);
    /// Reserves a host image as the destination of one pending copy; true when this call made the reservation.
    bool ReserveCopyImage(uint32_t interfaceId, const WB_GRImage* reference, uint32_t width, uint32_t height,
                          uint32_t rowPixels, uint32_t imageType, int32_t& status);
    void ReleaseCopyImage(uint32_t interfaceId, const WB_GRImage* reference, int32_t& status);

    // Pending occurrence requests.
    void AddOccurrenceRequest(OccurrenceRequest* request, int32_t& status);
    /// Fires the request's occurrence when it is still registered and marks it fired when it keeps its result; with
    /// `unregister` (and no result kept) the entry goes. False when the request is no longer registered.
    bool FireOccurrence(OccurrenceRequest* request, bool unregister);
    /// Takes the entry of a request that was never queued.
    void RemoveOccurrenceRequest(OccurrenceRequest* request);
    /// Unregisters the requests of the interface that keep no result, firing their occurrences first with `fire`.
    void CancelOccurrences(uint32_t interfaceId, bool fire);
    /// Closes the write gates of the requests not fired yet on the unit of a session or interface id, for a call that
    /// takes back from them the memory they write (a stop, the interface's close): once this returns, none of them
    /// writes for the caller, and each reports 0xBFF6001E when it runs.
    void CloseWriteGatesOfUnit(uint32_t id);
    /// The same for the requests queued on one session id, when that session closes.
    void CloseWriteGatesOfSession(uint32_t sessionId);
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
    void CloseWriteGatesOf(const std::function<bool(const OccurrenceRequest&)>& chosen);
    static void CloseGates(const std::vector<std::shared_ptr<WriteGate>>& gates);

    /// A list that an interface detached, held by this record, with the images it had.
    struct DetachedList
    {
        BufferList* list = nullptr;
        ImageList images;
    };

    mutable std::recursive_mutex m_lock;
    std::vector<InterfaceTracking> m_interfaces;
    std::vector<DetachedList> m_detached;
    std::vector<Pending> m_pending;
};

/// The completion of imgPopScalingAndROIOnFinished_WB: puts back the channel, the two scalings and the region that
/// the saved record of seven words holds, and frees the record.
uint32_t PopScalingAndROI(uint32_t sessionId, int32_t status, uint32_t signal, void* saved);
